#pragma once
// What the driver object needs of a display device: a protocol on an open serial port. The
// device is created on a port that has just opened and destroyed to close it.

#include <cstdint>

class CBralInputKeys;

// Why a port is closed for a while: the host's sleep or the system's power-down.
enum class PowerCause { Sleep, Power };

class CBrailleDevice {
public:
    virtual ~CBrailleDevice() = default;

    // Bytes that have arrived (polled ports), up to max; -1 when the read failed.
    virtual int Read(unsigned char* buffer, int max) = 0;
    virtual void ProcessByte(unsigned char byte) = 0;
    // The Id of the port open now (SerialPort::Id); 0 while closed.
    virtual uint64_t PortId() const = 0;

    // The driver's calls on the display: the cell image out (1 written, 0 failed), the
    // start-up commands, and forgetting the key states the device remembers.
    virtual int SendBuffer(const unsigned char* image, unsigned textCount, unsigned statusCount) = 0;
    virtual void SendStartupCommands() {}
    // Once the device is the driver's: asks the display what the device must know of it.
    virtual void BeginProtocol() {}
    virtual void ResetInput() {}
    // The braille keyboard of the device, or null.
    virtual CBralInputKeys* BrailleKeyboard() { return nullptr; }

    // A device that can close its port for a sleep or a power-down and stay does so and
    // answers true; otherwise the driver destroys it.
    virtual bool PortDown(PowerCause) { return false; }
    // Reopens the port of such a device once neither cause holds it closed.
    virtual void PortUp(PowerCause, const char* /*portText*/) {}
    // Whether the port should be open (neither asleep nor powered down) and whether it is.
    virtual bool IsAwake() const { return true; }
    virtual bool IsOpen() const { return true; }
    // What a timer found: the display asks to be shown the image again; a write the device
    // made of its own accord failed (it counts as a failed send).
    struct PollResult {
        bool showImage = false;
        bool writeFailed = false;
    };
    virtual PollResult Poll(uint32_t /*nowMs*/) { return {}; }
};
