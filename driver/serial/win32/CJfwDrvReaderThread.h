#pragma once
// Reads the serial port in the background and posts every filled buffer to the driver's
// hidden window, where the bytes are parsed on the host's thread. A read that fails, or a
// silent line whose handle says it is dead when asked (reads of a removed port may never
// fail), is posted too, as a failed buffer.

#include <windows.h>

#include <cstdint>

constexpr UINT WM_PORTDATA = WM_APP + 10;  // 0x800A

struct ReadBuffer {
    HANDLE port;
    uint32_t count;
    unsigned char data[256];
    uint64_t portId;  // the SerialPort::Id of the port: a handle value is used again
    bool failed;      // no bytes: the port is dead
};

class CJfwDrvReaderThread {
public:
    CJfwDrvReaderThread();
    ~CJfwDrvReaderThread();
    CJfwDrvReaderThread(const CJfwDrvReaderThread&) = delete;
    CJfwDrvReaderThread& operator=(const CJfwDrvReaderThread&) = delete;

    // portId: the port's SerialPort::Id, given with each buffer.
    bool Start(HWND window, HANDLE port, UINT message, uint64_t portId);
    bool Stop();

    // The window may take a posted buffer only if a reader thread posted it: the window
    // can be reached by messages from anywhere. True (once) for a buffer still in flight.
    static bool Claim(ReadBuffer* buffer);

private:
    static DWORD WINAPI Entry(LPVOID self);
    void Run();
    void Post(ReadBuffer* buffer);
    void PostFailure();
    // Asks the handle whether the port is still there (ClearCommError) when it is due: every
    // kProbeMs of silence, and at every retry once it failed. False when it is dead.
    bool Probe(bool due);

    HWND targetWindow = nullptr;
    HANDLE portHandle = INVALID_HANDLE_VALUE;
    UINT messageNumber = 0;
    uint64_t portId = 0;
    bool probeFailed = false;
    DWORD probedAt = 0;
    DWORD threadId = 0;
    HANDLE threadHandle = nullptr;
    volatile LONG running = 0;
    OVERLAPPED readOverlapped = {};
};
