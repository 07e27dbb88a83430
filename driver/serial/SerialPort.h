#pragma once
// An open serial port as the display devices use it; destroying it closes the port. The
// platform opens ports (PortOpener). A reader-thread port hands its input to the driver's
// hidden window; a polled port is read by the driver.

#include <cstdint>
#include <memory>

enum class PortMode { ReaderThread, Polling };

struct PortOptions {
    PortMode mode = PortMode::ReaderThread;
    // "!!!! BuildCommDCB Error %x" and "!!!! SetCommTimeouts Error %x" when the port refuses them.
    bool logsSetupErrors = false;
    // The log lines of the attempt; off while a port that keeps failing is retried.
    bool logsAttempt = true;
};

class SerialPort {
public:
    virtual ~SerialPort() = default;
    // True when every byte was written.
    virtual bool Write(const unsigned char* bytes, int length) = 0;
    // A polled port: the bytes that have arrived, up to max (0 when none), or -1 when the read
    // failed. A reader-thread port's input goes to the window; it reads nothing here.
    virtual int Read(unsigned char* buffer, int max) = 0;
    // Microseconds one character takes on the line at the port's speed and framing (start
    // bit, data bits, parity, stop bits); 0 when the port does not know.
    virtual uint32_t CharacterMicros() const { return 0; }
};

class PortOpener {
public:
    virtual ~PortOpener() = default;
    // The port of the host's description, set up; null when it cannot be opened.
    virtual std::unique_ptr<SerialPort> OpenPort(const char* portText, const PortOptions& options) = 0;
};
