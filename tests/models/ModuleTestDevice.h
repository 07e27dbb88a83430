#pragma once
// The module protocol with the driver's key handlers, its writes and events written into
// the driver's captured log, so that a test sees log lines, writes and events in one order.

#include <cstdio>
#include <string>
#include <vector>

#include "CPeltoProKeyDevice.h"
#include "DriverLogCapture.h"
#include "DriverStandIns.h"

struct HostKey {
    uint32_t code;
    uint32_t routing;
    bool operator==(const HostKey& o) const { return code == o.code && routing == o.routing; }
};

inline std::vector<HostKey>& HostKeys()
{
    static std::vector<HostKey> keys;
    return keys;
}

inline int JFW_STDCALL RecordHostKey(uint32_t code, uint32_t routing)
{
    HostKeys().push_back({code, routing});
    return 0;
}

inline std::string Hex(const unsigned char* bytes, int length)
{
    std::string text;
    char hex[4];
    for (int i = 0; i < length; ++i) {
        std::snprintf(hex, sizeof hex, i == 0 ? "%02X" : " %02X", bytes[i]);
        text += hex;
    }
    return text;
}

class ModuleTestDevice : public CPeltoProKeyDevice {
public:
    explicit ModuleTestDevice(CBrailleDriver& driver) : CPeltoProKeyDevice(driver) {}

    void Feed(const std::vector<unsigned char>& bytes)
    {
        for (unsigned char b : bytes) ParseBlockByte(b);
    }
    int WriteBlock(const unsigned char* bytes, int length) override
    {
        Trace("write " + Hex(bytes, length));
        return 1;
    }
    void OnModulesChanged() override { Trace("changed"); }
    void OnDeviceError(unsigned char code) override { Trace("error " + std::to_string(code)); }

private:
    static void Trace(const std::string& line) { DriverLogCapture::Messages().push_back(line); }
};

// A driver that only keeps keys and reports them to RecordHostKey.
class ModuleKeyDriver : public KeyOnlyDriver {
public:
    ModuleKeyDriver() : KeyOnlyDriver(RecordHostKey) {}
};
