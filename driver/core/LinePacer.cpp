#include "LinePacer.h"

#include "DriverPlatform.h"

class LinePacer::PacedPort : public SerialPort {
public:
    PacedPort(std::unique_ptr<SerialPort> opened, LinePacer& pacer)
        : SerialPort(SameOpeningAs{*opened}), port(std::move(opened)), pacer(pacer)
    {
    }
    ~PacedPort() override
    {
        // Bytes of a closed port are not on any line the next port is on.
        port.reset();
        pacer.Reset();
    }

    bool Write(const unsigned char* bytes, int length) override
    {
        // A write that failed put nothing on the line that is still on its way: a dead handle
        // fails at once, and a write that timed out did so long after its bytes could leave.
        const bool written = port->Write(bytes, length);
        if (written) pacer.Written(pacer.platform.Ticks(), length, port->CharacterMicros());
        return written;
    }
    int Read(unsigned char* buffer, int max) override { return port->Read(buffer, max); }
    uint32_t CharacterMicros() const override { return port->CharacterMicros(); }

private:
    std::unique_ptr<SerialPort> port;
    LinePacer& pacer;
};

std::unique_ptr<SerialPort> LinePacer::OpenPort(const char* portText, const PortOptions& options)
{
    std::unique_ptr<SerialPort> port = platform.OpenPort(portText, options);
    if (!port) return nullptr;
    Reset();
    return std::make_unique<PacedPort>(std::move(port), *this);
}

uint32_t LinePacer::MsUntilFree(uint32_t now) const
{
    if (!busy) return 0;
    const int32_t left = static_cast<int32_t>(freeAt - now);
    return left > 0 ? static_cast<uint32_t>(left) : 0;
}

void LinePacer::Written(uint32_t now, int length, uint32_t characterUs)
{
    if (length <= 0 || characterUs == 0) return;
    // Bytes written while the line is busy queue behind the ones on it.
    const uint32_t start = MsUntilFree(now) > 0 ? freeAt : now;
    // Rounded up: a frame handed over a little late costs less than two frames in a queue.
    const uint64_t ms = (static_cast<uint64_t>(length) * characterUs + 999) / 1000;
    freeAt = start + static_cast<uint32_t>(ms);
    busy = true;
}
