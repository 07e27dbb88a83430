#pragma once
// The display's serial port, opened from the host's port description. With a reader thread
// it is written with overlapped I/O and a bounded wait and read in the background on the
// same handle; polled, it is a plain port whose reads return at once with what has arrived.

#include <windows.h>

#include "CBrailleDevice.h"
#include "CJfwDrvReaderThread.h"

enum class SerialPortMode { ReaderThread, Polling };

class CBrailleSerialDevice : public CBrailleDevice, public CJfwDrvReaderThread {
public:
    explicit CBrailleSerialDevice(SerialPortMode mode = SerialPortMode::ReaderThread);
    ~CBrailleSerialDevice() override;

    int Init(const char* portText) override;
    int WriteByte(unsigned char byte) override;
    int Write(const unsigned char* buffer, int32_t length) override;
    int Read(unsigned char* buffer, int maxLength, unsigned timeoutMs) override;
    void ProcessByte(unsigned char byte) override;

    void Close();
    bool IsOpen() const { return portHandle != nullptr; }
    int WriteOverlapped(const unsigned char* buffer, DWORD length, DWORD* written);

protected:
    // A line setting or time-out the port refused (call is "BuildCommDCB" or
    // "SetCommTimeouts"); GetLastError still holds the reason.
    virtual void ReportSetupError(const char* /*call*/) {}

private:
    int WriteBytes(const unsigned char* buffer, int32_t length, bool logErrors);
    bool Polled() const { return mode == SerialPortMode::Polling; }

    SerialPortMode mode;
    HANDLE portHandle = nullptr;
    OVERLAPPED writeOverlapped = {};
};
