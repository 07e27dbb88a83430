#pragma once
// An open serial port as the display devices use it; destroying it closes the port. The
// platform opens ports (PortOpener). A reader-thread port hands its input to the driver's
// hidden window; a polled port is read by the driver.

#include <atomic>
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
    SerialPort() : id(NextId()) {}
    virtual ~SerialPort() = default;
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    // Names this opening of a port for as long as the process runs (handles are used again).
    uint64_t Id() const { return id; }
    // True when every byte was written.
    virtual bool Write(const unsigned char* bytes, int length) = 0;
    // A polled port: the bytes that have arrived, up to max (0 when none), or -1 when the read
    // failed or the port was found dead (where reads cannot tell, the handle is asked now and
    // then). A reader-thread port's input and failures go to the window; it reads nothing here.
    virtual int Read(unsigned char* buffer, int max) = 0;
    // Microseconds one character takes on the line at the port's speed and framing (start
    // bit, data bits, parity, stop bits); 0 when the port does not know.
    virtual uint32_t CharacterMicros() const { return 0; }

protected:
    // A port that passes every call on to another is that opening.
    struct SameOpeningAs {
        const SerialPort& port;
    };
    explicit SerialPort(SameOpeningAs other) : id(other.port.id) {}

private:
    static uint64_t NextId()
    {
        static std::atomic<uint64_t> last{0};
        return ++last;
    }

    const uint64_t id;
};

class PortOpener {
public:
    virtual ~PortOpener() = default;
    // The port of the host's description, set up, with nothing left of what the line received
    // before; null when it cannot be opened.
    virtual std::unique_ptr<SerialPort> OpenPort(const char* portText, const PortOptions& options) = 0;
};
