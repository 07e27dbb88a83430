#pragma once
// What the driver object needs of a display device. The device is created to open the
// port and destroyed to close it.

#include <cstdint>

class CBrailleDevice {
public:
    virtual ~CBrailleDevice() = default;
    virtual int Init(const char* portText) = 0;               // 1 open, 0 failed
    virtual int WriteByte(unsigned char byte) = 0;            // 1 written, 0 failed
    virtual int Write(const unsigned char* buffer, int32_t length) = 0;
    virtual int Read(unsigned char* buffer, int maxLength, unsigned timeoutMs) = 0;  // bytes read
    virtual void Idle() {}
    virtual void ProcessByte(unsigned char byte) = 0;

    // The driver's calls on the display: the cell image out (1 written, 0 failed), the
    // start-up commands, and forgetting the key states the device remembers.
    virtual int SendBuffer(const unsigned char* image, unsigned textCount, unsigned statusCount) = 0;
    virtual void SendStartupCommands() {}
    virtual void ResetInput() {}
};
