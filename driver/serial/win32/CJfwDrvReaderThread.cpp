#include "CJfwDrvReaderThread.h"

#include <new>
#include <set>

#include "ByteLog.h"

namespace {
constexpr DWORD kStopTimeoutMs = 2000;
constexpr DWORD kRetryMs = 20;
// While stopping, a read the thread has just started is cancelled again at this interval.
constexpr DWORD kCancelIntervalMs = 25;
// A silent line's handle is asked this often whether the port is still there.
constexpr DWORD kProbeMs = 500;

// Buffers posted to a window and not yet taken.
struct InFlight {
    CRITICAL_SECTION section;
    std::set<ReadBuffer*> buffers;
    InFlight() { InitializeCriticalSection(&section); }
    ~InFlight() { DeleteCriticalSection(&section); }
};
InFlight& Posted()
{
    static InFlight posted;
    return posted;
}
}

bool CJfwDrvReaderThread::Claim(ReadBuffer* buffer)
{
    InFlight& posted = Posted();
    EnterCriticalSection(&posted.section);
    bool known = posted.buffers.erase(buffer) != 0;
    LeaveCriticalSection(&posted.section);
    return known;
}

CJfwDrvReaderThread::CJfwDrvReaderThread() = default;

CJfwDrvReaderThread::~CJfwDrvReaderThread()
{
    Stop();
    targetWindow = nullptr;
    portHandle = INVALID_HANDLE_VALUE;
    messageNumber = 0;
    threadId = 0;
    running = 0;
    readOverlapped = OVERLAPPED{};
}

bool CJfwDrvReaderThread::Start(HWND window, HANDLE port, UINT message, uint64_t id)
{
    if (!window || port == INVALID_HANDLE_VALUE || !port) return false;
    if (threadHandle) return true;
    targetWindow = window;
    portHandle = port;
    messageNumber = message;
    portId = id;
    probeFailed = false;
    readOverlapped = OVERLAPPED{};
    readOverlapped.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (!readOverlapped.hEvent) return false;
    // Running is set before the thread exists, so that a Stop right after Start is not lost.
    InterlockedExchange(&running, 1);
    threadHandle = CreateThread(nullptr, 0, Entry, this, 0, &threadId);
    if (!threadHandle) {
        InterlockedExchange(&running, 0);
        CloseHandle(readOverlapped.hEvent);
        readOverlapped.hEvent = nullptr;
        return false;
    }
    return true;
}

bool CJfwDrvReaderThread::Stop()
{
    if (threadHandle) {
        InterlockedExchange(&running, 0);
        // The pending read is cancelled, not merely abandoned: the thread sees it complete
        // and only then releases its buffer, so no read can write into freed memory.
        DWORD waited = 0;
        DWORD result = WAIT_TIMEOUT;
        while (waited < kStopTimeoutMs) {
            CancelIoEx(portHandle, &readOverlapped);
            result = WaitForSingleObject(threadHandle, kCancelIntervalMs);
            if (result != WAIT_TIMEOUT) break;
            waited += kCancelIntervalMs;
        }
        if (result == WAIT_TIMEOUT) TerminateThread(threadHandle, 0xFFFFFFFF);
        CloseHandle(threadHandle);
        threadHandle = nullptr;
    }
    if (readOverlapped.hEvent) {
        CloseHandle(readOverlapped.hEvent);
        readOverlapped.hEvent = nullptr;
    }
    return true;
}

DWORD WINAPI CJfwDrvReaderThread::Entry(LPVOID self)
{
    if (self) static_cast<CJfwDrvReaderThread*>(self)->Run();
    return 0;
}

void CJfwDrvReaderThread::Post(ReadBuffer* buffer)
{
    if (!buffer->failed) ByteLog::Record(ByteLog::Direction::Read, buffer->data, buffer->count);
    InFlight& posted = Posted();
    EnterCriticalSection(&posted.section);
    posted.buffers.insert(buffer);
    LeaveCriticalSection(&posted.section);
    if (!PostMessageA(targetWindow, messageNumber, 0, reinterpret_cast<LPARAM>(buffer)) && Claim(buffer))
        delete buffer;
}

void CJfwDrvReaderThread::PostFailure()
{
    // A buffer of its own: the read's buffer may still be the target of a pending read.
    ReadBuffer* failure = new (std::nothrow) ReadBuffer();
    if (!failure) return;
    failure->port = portHandle;
    failure->portId = portId;
    failure->failed = true;
    Post(failure);
}

bool CJfwDrvReaderThread::Probe(bool due)
{
    if (!due) return true;
    DWORD errors = 0;
    COMSTAT status;
    probeFailed = !ClearCommError(portHandle, &errors, &status);
    probedAt = GetTickCount();
    if (probeFailed) PostFailure();
    return !probeFailed;
}

void CJfwDrvReaderThread::Run()
{
    ReadBuffer* buffer = nullptr;
    probedAt = GetTickCount();
    auto due = [this] { return probeFailed || GetTickCount() - probedAt >= kProbeMs; };
    while (InterlockedCompareExchange(&running, 0, 0) == 1) {
        if (!buffer) {
            buffer = new (std::nothrow) ReadBuffer();
            if (!buffer) {
                Sleep(kRetryMs);
                continue;
            }
        }
        buffer->port = portHandle;
        buffer->portId = portId;
        buffer->count = 0;
        DWORD count = 0;
        if (ReadFile(portHandle, buffer->data, sizeof buffer->data, &count, &readOverlapped)) {
            buffer->count = count;
            if (count > 0) {
                Post(buffer);
                buffer = nullptr;
                probeFailed = false;
            } else {
                Probe(due());
            }
            Sleep(kRetryMs);
        } else if (GetLastError() == ERROR_IO_PENDING) {
            // While the line is silent its handle is asked now and then: the reads of a port
            // that is gone may wait for ever. Once it failed, at every retry.
            while (WaitForSingleObject(readOverlapped.hEvent, probeFailed ? kRetryMs : kProbeMs) == WAIT_TIMEOUT &&
                   InterlockedCompareExchange(&running, 0, 0) == 1)
                Probe(true);
            if (GetOverlappedResult(portHandle, &readOverlapped, &count, TRUE)) {
                buffer->count = count;
                if (count > 0) {
                    Post(buffer);
                    buffer = nullptr;
                    probeFailed = false;
                } else if (!Probe(due())) {
                    Sleep(kRetryMs);  // a dead port's reads may end at once, empty
                }
            } else if (GetLastError() != ERROR_OPERATION_ABORTED) {
                PostFailure();
                Sleep(kRetryMs);
            }
        } else {
            PostFailure();
            Sleep(kRetryMs);
        }
    }
    delete buffer;
}
