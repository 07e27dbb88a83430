#pragma once
// What the driver's hidden window hands on: the system's power notifications, the input a
// reader thread read from the port or found of it, and the wake-ups the driver asked for. Each
// arrives on the thread that owns the window; port input names the port (its SerialPort::Id)
// the reader thread read: one closed meanwhile is not the device's any more.

#include <cstdint>

class WindowEvents {
public:
    virtual ~WindowEvents() = default;
    // WM_POWERBROADCAST with its event; the result goes back to the system.
    virtual long OnPowerBroadcast(unsigned event) = 0;
    // Bytes a reader thread read from the port, in order.
    virtual void OnPortData(uint64_t port, const unsigned char* bytes, unsigned count) = 0;
    // The port is dead: a read failed, or the handle said so when the reader thread asked it.
    virtual void OnPortFailed(uint64_t port) = 0;
    // The wake-up the driver asked for (DriverPlatform::WakeAfter) is due.
    virtual void OnWake() = 0;
};
