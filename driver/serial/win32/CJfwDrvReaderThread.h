#pragma once
// Reads the serial port in the background and posts every filled buffer to the driver's
// hidden window, where the bytes are parsed on the host's thread.

#include <windows.h>

#include <cstdint>

constexpr UINT WM_PORTDATA = WM_APP + 10;  // 0x800A

struct ReadBuffer {
    HANDLE port;
    uint32_t count;
    unsigned char data[256];
};

class CJfwDrvReaderThread {
public:
    CJfwDrvReaderThread();
    ~CJfwDrvReaderThread();
    CJfwDrvReaderThread(const CJfwDrvReaderThread&) = delete;
    CJfwDrvReaderThread& operator=(const CJfwDrvReaderThread&) = delete;

    bool Start(HWND window, HANDLE port, UINT message);
    bool Stop();

    // The window may take a posted buffer only if a reader thread posted it: the window
    // can be reached by messages from anywhere. True (once) for a buffer still in flight.
    static bool Claim(ReadBuffer* buffer);

private:
    static DWORD WINAPI Entry(LPVOID self);
    void Run();
    void Post(ReadBuffer* buffer);

    HWND targetWindow = nullptr;
    HANDLE portHandle = INVALID_HANDLE_VALUE;
    UINT messageNumber = 0;
    DWORD threadId = 0;
    HANDLE threadHandle = nullptr;
    volatile LONG running = 0;
    OVERLAPPED readOverlapped = {};
};
