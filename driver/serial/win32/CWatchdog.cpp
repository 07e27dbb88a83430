#include "CWatchdog.h"

#include <process.h>

CWatchdog::CWatchdog() { stopEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr); }

CWatchdog::~CWatchdog()
{
    // At unload no thread may be waited for; the host stops the watchdog with BrlTerminate.
    if (thread) CloseHandle(thread);
    if (stopEvent) CloseHandle(stopEvent);
}

bool CWatchdog::Exists() const { return thread != nullptr && InterlockedCompareExchange(&done, 0, 0) == 0; }

void CWatchdog::Join()
{
    if (!thread) return;
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    thread = nullptr;
}

bool CWatchdog::Start(std::function<void()> work)
{
    if (Exists()) return true;
    // A done thread has at most its last log line left to write; the stop request ends
    // anything else it might still wait for.
    SetEvent(stopEvent);
    Join();
    ResetEvent(stopEvent);
    routine = std::move(work);
    InterlockedExchange(&done, 0);
    unsigned id = 0;
    thread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, Entry, this, 0, &id));
    if (!thread) InterlockedExchange(&done, 1);
    return thread != nullptr;
}

void CWatchdog::Stop()
{
    if (!thread) return;
    SetEvent(stopEvent);
    Join();
    InterlockedExchange(&done, 1);
}

bool CWatchdog::StopRequested(DWORD ms) const { return WaitForSingleObject(stopEvent, ms) == WAIT_OBJECT_0; }

void CWatchdog::MarkDone() { InterlockedExchange(&done, 1); }

unsigned __stdcall CWatchdog::Entry(void* self)
{
    static_cast<CWatchdog*>(self)->routine();
    return 0;
}
