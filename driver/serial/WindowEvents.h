#pragma once
// What the driver's hidden window hands on: the system's power notifications, the input a
// reader thread read from the port, and the wake-ups the driver asked for. Each arrives on
// the thread that owns the window.

class WindowEvents {
public:
    virtual ~WindowEvents() = default;
    // WM_POWERBROADCAST with its event; the result goes back to the system.
    virtual long OnPowerBroadcast(unsigned event) = 0;
    // Bytes a reader thread read from the port, in order.
    virtual void OnPortData(const unsigned char* bytes, unsigned count) = 0;
    // The wake-up the driver asked for (DriverPlatform::WakeAfter) is due.
    virtual void OnWake() = 0;
};
