#pragma once
// The display's serial port, opened from the host's port description. With a reader thread
// it is written with overlapped I/O and a bounded wait and read in the background on the
// same handle, the buffers going to the driver's window; polled, it is a plain port whose
// reads return at once with what has arrived.

#include <windows.h>

#include "CJfwDrvReaderThread.h"
#include "SerialPort.h"

class CBrailleSerialDevice : public SerialPort, public CJfwDrvReaderThread {
public:
    explicit CBrailleSerialDevice(const PortOptions& options);
    ~CBrailleSerialDevice() override;

    // Opens and sets up the port; a reader thread's buffers go to window. True when open.
    bool Init(const char* portText, HWND window);
    bool Write(const unsigned char* bytes, int length) override;
    int Read(unsigned char* buffer, int max) override;
    uint32_t CharacterMicros() const override { return characterUs; }

    void Close();
    bool IsOpen() const { return portHandle != nullptr; }

private:
    bool WriteOverlapped(const unsigned char* buffer, DWORD length, DWORD* written);
    // A line setting or time-out the port refused (call is "BuildCommDCB" or
    // "SetCommTimeouts"); GetLastError still holds the reason.
    void ReportSetupError(const char* call);
    bool Polled() const { return options.mode == PortMode::Polling; }

    const PortOptions options;
    HANDLE portHandle = nullptr;
    OVERLAPPED writeOverlapped = {};
    DWORD probedAt = 0;  // polled: when the handle was last asked whether the port is there
    bool probeFailed = false;
    uint32_t characterUs = 0;
};
