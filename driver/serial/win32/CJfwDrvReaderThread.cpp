#include "CJfwDrvReaderThread.h"

#include <new>
#include <set>

#include "ByteLog.h"

namespace {
constexpr DWORD kStopTimeoutMs = 2000;
constexpr DWORD kRetryMs = 20;
// While stopping, a read the thread has just started is cancelled again at this interval.
constexpr DWORD kCancelIntervalMs = 25;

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

bool CJfwDrvReaderThread::Start(HWND window, HANDLE port, UINT message)
{
    if (!window || port == INVALID_HANDLE_VALUE || !port) return false;
    if (threadHandle) return true;
    targetWindow = window;
    portHandle = port;
    messageNumber = message;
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
    ByteLog::Record(ByteLog::Direction::Read, buffer->data, buffer->count);
    InFlight& posted = Posted();
    EnterCriticalSection(&posted.section);
    posted.buffers.insert(buffer);
    LeaveCriticalSection(&posted.section);
    if (!PostMessageA(targetWindow, messageNumber, 0, reinterpret_cast<LPARAM>(buffer)) && Claim(buffer))
        delete buffer;
}

void CJfwDrvReaderThread::Run()
{
    ReadBuffer* buffer = nullptr;
    while (InterlockedCompareExchange(&running, 0, 0) == 1) {
        if (!buffer) {
            buffer = new (std::nothrow) ReadBuffer();
            if (!buffer) {
                Sleep(kRetryMs);
                continue;
            }
        }
        buffer->port = portHandle;
        buffer->count = 0;
        DWORD count = 0;
        if (ReadFile(portHandle, buffer->data, sizeof buffer->data, &count, &readOverlapped)) {
            buffer->count = count;
            if (count > 0) {
                Post(buffer);
                buffer = nullptr;
            }
            Sleep(kRetryMs);
        } else if (GetLastError() == ERROR_IO_PENDING) {
            if (GetOverlappedResult(portHandle, &readOverlapped, &count, TRUE)) {
                buffer->count = count;
                if (count > 0) {
                    Post(buffer);
                    buffer = nullptr;
                }
            } else if (GetLastError() != ERROR_OPERATION_ABORTED) {
                Sleep(kRetryMs);
            }
        } else {
            Sleep(kRetryMs);
        }
    }
    delete buffer;
}
