#include "CWatchdog.h"

namespace {
// Each thread finds its own run here: one left to end by itself is not the object's any more.
const DWORD runSlot = TlsAlloc();
}

struct CWatchdog::Run {
    std::function<void()> routine;
    HANDLE thread = nullptr;
    HANDLE stopEvent = nullptr;
    HMODULE module = nullptr;       // this DLL, held loaded for the thread
    volatile LONG done = 0;
    volatile LONG references = 2;   // the object's and the thread's
};

CWatchdog::CWatchdog() { InitializeCriticalSection(&section); }

CWatchdog::~CWatchdog()
{
    // At unload no thread may be waited for; the host stops the watchdog with BrlTerminate, and
    // a thread left to itself holds the DLL, so none runs here.
    if (run) {
        CloseHandle(run->thread);
        Release(run);
    }
    DeleteCriticalSection(&section);
}

bool CWatchdog::Exists() const
{
    EnterCriticalSection(&section);
    const bool exists = run && InterlockedCompareExchange(&run->done, 0, 0) == 0;
    LeaveCriticalSection(&section);
    return exists;
}

HANDLE CWatchdog::ThreadHandle() const
{
    EnterCriticalSection(&section);
    HANDLE thread = run ? run->thread : nullptr;
    LeaveCriticalSection(&section);
    return thread;
}

void CWatchdog::Release(Run* run)
{
    if (InterlockedDecrement(&run->references) != 0) return;
    CloseHandle(run->stopEvent);
    delete run;
}

void CWatchdog::Finish(Run* old)
{
    SetEvent(old->stopEvent);
    // A thread still busy is left to itself, asked to stop for good: it closes what it opened.
    WaitForSingleObject(old->thread, kStopWaitMs);
    CloseHandle(old->thread);
    Release(old);
}

bool CWatchdog::Start(std::function<void()> routine)
{
    EnterCriticalSection(&section);
    if (run && InterlockedCompareExchange(&run->done, 0, 0) == 0) {
        LeaveCriticalSection(&section);
        return true;
    }
    // A done thread has at most its last log line left to write; the stop request ends
    // anything else it might still wait for.
    Run* old = run;
    run = nullptr;
    if (old) Finish(old);

    Run* fresh = new Run;
    fresh->routine = std::move(routine);
    fresh->stopEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    // Taken here, before the thread runs, so that the host cannot unload the DLL under it.
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCSTR>(&CWatchdog::Entry),
                       &fresh->module);
    DWORD id = 0;
    if (fresh->stopEvent && fresh->module)
        fresh->thread = CreateThread(nullptr, 0, Entry, fresh, 0, &id);
    if (!fresh->thread) {
        if (fresh->module) FreeLibrary(fresh->module);
        if (fresh->stopEvent) CloseHandle(fresh->stopEvent);
        delete fresh;
    } else {
        run = fresh;
    }
    const bool started = run != nullptr;
    LeaveCriticalSection(&section);
    return started;
}

void CWatchdog::Stop()
{
    EnterCriticalSection(&section);
    Run* old = run;
    run = nullptr;
    LeaveCriticalSection(&section);
    // Waited for outside the section: a second Stop finds nothing and returns.
    if (old) Finish(old);
}

bool CWatchdog::StopRequested(DWORD ms) const
{
    Run* own = static_cast<Run*>(TlsGetValue(runSlot));
    if (!own) return true;
    return WaitForSingleObject(own->stopEvent, ms) == WAIT_OBJECT_0;
}

void CWatchdog::MarkDone()
{
    if (Run* own = static_cast<Run*>(TlsGetValue(runSlot))) InterlockedExchange(&own->done, 1);
}

DWORD WINAPI CWatchdog::Entry(LPVOID param)
{
    Run* own = static_cast<Run*>(param);
    TlsSetValue(runSlot, own);
    own->routine();
    own->routine = nullptr;
    HMODULE module = own->module;
    Release(own);
    // Leaves the DLL's code before it lets the DLL go: the host may have unloaded it meanwhile.
    FreeLibraryAndExitThread(module, 0);
}
