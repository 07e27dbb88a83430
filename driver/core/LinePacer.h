#pragma once
// When the display's line is free again. Every port the driver opens goes through here, so
// that each byte written to it is known: the bytes of one write follow the bytes before them
// onto the wire, each character taking its time at the port's speed and framing. A frame
// handed to a port whose line is still busy would only wait in some buffer on the way (the
// port's, a USB bridge's, a Bluetooth stack's) and arrive late, or hold the writer.

#include <cstdint>
#include <memory>

#include "SerialPort.h"

class DriverPlatform;

class LinePacer : public PortOpener {
public:
    explicit LinePacer(DriverPlatform& platform) : platform(platform) {}

    // A port of the platform whose writes are counted here; a new port starts with its line free.
    std::unique_ptr<SerialPort> OpenPort(const char* portText, const PortOptions& options) override;

    // Milliseconds until the last byte written has left, at now; 0 when the line is free.
    uint32_t MsUntilFree(uint32_t now) const;
    // A write of length bytes at now, on a line that takes characterUs for each.
    void Written(uint32_t now, int length, uint32_t characterUs);
    // The port that was counted is gone: nothing of it is on the way any more.
    void Reset() { busy = false; }

private:
    class PacedPort;

    DriverPlatform& platform;
    bool busy = false;
    uint32_t freeAt = 0;  // ticks of the platform's clock
};
