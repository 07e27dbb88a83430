#pragma once
// The thread that reopens a lost port. It is never killed: it checks a stop request before
// each attempt, and the request also ends its pause between attempts. A thread still busy a
// second after the request (an open that hangs) is left to end by itself; it holds this DLL
// loaded until it has left its code, and stays asked to stop.

#include <windows.h>

#include <functional>

class CWatchdog {
public:
    static constexpr DWORD kStopWaitMs = 1000;

    CWatchdog();
    ~CWatchdog();
    CWatchdog(const CWatchdog&) = delete;
    CWatchdog& operator=(const CWatchdog&) = delete;

    // True while a started thread has not reported that it is done.
    bool Exists() const;
    // Starts the routine on a new thread; a finished earlier thread is joined first.
    bool Start(std::function<void()> routine);
    // Asks the thread to stop and waits until it has ended, at most kStopWaitMs.
    void Stop();
    HANDLE ThreadHandle() const;

    // For the routine, on its own thread: pauses up to ms; true when a stop was requested.
    bool StopRequested(DWORD ms) const;
    // For the routine: it is done and touches no shared state any more.
    void MarkDone();

private:
    struct Run;
    static DWORD WINAPI Entry(LPVOID run);
    static void Release(Run* run);
    // Stops a run taken out of this object: it ends, or is left to end by itself.
    static void Finish(Run* run);

    // Start and Stop may come from two threads at once (BrlTerminate from any host thread).
    mutable CRITICAL_SECTION section;
    Run* run = nullptr;  // the thread started last, until it is joined or left to itself
};
