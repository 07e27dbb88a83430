#pragma once
// The display's serial port: opened from the host's port description, written with
// overlapped I/O and a bounded wait, read by the reader thread on the same handle.

#include <windows.h>

#include "CBrailleDevice.h"
#include "CJfwDrvReaderThread.h"

class CBrailleSerialDevice : public CBrailleDevice, public CJfwDrvReaderThread {
public:
    CBrailleSerialDevice();
    ~CBrailleSerialDevice() override;

    int Init(const char* portText) override;
    int WriteByte(unsigned char byte) override;
    int Write(const unsigned char* buffer, int32_t length) override;
    int Read(unsigned char* buffer, int maxLength, unsigned timeoutMs) override;
    void ProcessByte(unsigned char byte) override;

    void Close();
    int WriteOverlapped(const unsigned char* buffer, DWORD length, DWORD* written);

private:
    int WriteBytes(const unsigned char* buffer, int32_t length, bool logErrors);

    HANDLE portHandle = nullptr;
    OVERLAPPED writeOverlapped = {};
};
