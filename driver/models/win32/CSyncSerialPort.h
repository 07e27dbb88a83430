#pragma once
// A serial port opened without overlapped I/O: reads return at once with what has arrived,
// so the host's timer can poll it; writes are bounded by the write time-outs.

#include <windows.h>

#include "CBrailleDevice.h"

class CSyncSerialPort : public CBrailleDevice {
public:
    CSyncSerialPort() = default;
    ~CSyncSerialPort() override;
    CSyncSerialPort(const CSyncSerialPort&) = delete;
    CSyncSerialPort& operator=(const CSyncSerialPort&) = delete;

    int Init(const char* portText) override;
    int WriteByte(unsigned char byte) override;
    int Write(const unsigned char* buffer, int32_t length) override;
    // With a time-out of 0 the port is read once; the bytes read so far are kept when a read fails.
    int Read(unsigned char* buffer, int maxLength, unsigned timeoutMs) override;

    void Close();
    bool IsOpen() const { return portHandle != nullptr; }

private:
    int WriteBytes(const unsigned char* buffer, int32_t length, bool logErrors);

    HANDLE portHandle = nullptr;
};
