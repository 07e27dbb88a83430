#pragma once
// The thread that reopens a lost port. It is never killed: it checks a stop request
// before each attempt, and the request also ends its pause between attempts.

#include <windows.h>

#include <functional>

class CWatchdog {
public:
    CWatchdog();
    ~CWatchdog();
    CWatchdog(const CWatchdog&) = delete;
    CWatchdog& operator=(const CWatchdog&) = delete;

    // True while a started thread has not reported that it is done.
    bool Exists() const;
    // Starts the routine on a new thread; a finished earlier thread is joined first.
    bool Start(std::function<void()> routine);
    // Asks the thread to stop and waits until it has ended.
    void Stop();
    HANDLE ThreadHandle() const { return thread; }

    // For the routine: pauses up to ms; true when a stop was requested.
    bool StopRequested(DWORD ms) const;
    // For the routine: it is done and touches no shared state any more.
    void MarkDone();

private:
    static unsigned __stdcall Entry(void* self);
    void Join();

    HANDLE thread = nullptr;
    HANDLE stopEvent = nullptr;
    mutable volatile LONG done = 1;
    std::function<void()> routine;  // of the thread running, or of the last one
};
