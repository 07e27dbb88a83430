#include "HostVerdict.h"

#include <cstring>

namespace {
uint32_t Little(const unsigned char* bytes, std::size_t at, std::size_t size)
{
    uint32_t value = 0;
    for (std::size_t i = size; i-- > 0;) value = (value << 8) | bytes[at + i];
    return value;
}

bool Missing(uint32_t error) { return error == HostVerdict::kFileNotFound || error == HostVerdict::kPathNotFound; }
bool Held(uint32_t error) { return error == HostVerdict::kAccessDenied || error == HostVerdict::kSharingViolation; }
}

int HostVerdict::ProgramBits(const unsigned char* bytes, std::size_t count)
{
    if (!bytes || count < 0x40 || bytes[0] != 'M' || bytes[1] != 'Z') return 0;
    const uint32_t pe = Little(bytes, 0x3C, 4);
    if (pe > count || count - pe < 6 || std::memcmp(bytes + pe, "PE\0\0", 4) != 0) return 0;
    switch (Little(bytes, pe + 4, 2)) {
    case 0x014C: // i386
        return 32;
    case 0x8664: // x86-64
        return 64;
    default:
        return 0;
    }
}

std::string HostVerdict::LoadFailed(uint32_t error, int ownBits, int fileBits, const std::string& systemText)
{
    std::string line = "load failed " + std::to_string(error) + ": ";
    const std::string own = std::to_string(ownBits) + "-bit";
    switch (error) {
    case kBadExeFormat:
        if (fileBits && fileBits != ownBits)
            return line + "this is the " + std::to_string(fileBits) + "-bit build of the driver and hoststub.exe is " +
                   own + ": take both from the same package, the one of the screen reader's bits";
        return line + "not a " + own + " Windows DLL (a damaged or wrong file)";
    case kModuleNotFound:
        return line + "no such file: check the folder and the name (Windows may hide the extension .kvd)";
    case kProcedureNotFound:
        return line + "not a braille display driver (an export is missing)";
    case kAccessDenied:
        return line + "access denied: the file may be blocked or not readable for this user";
    default:
        return line + (systemText.empty() ? std::string("the system gave no reason") : systemText);
    }
}

std::string HostVerdict::PortName(const char* portText)
{
    if (!portText) return "";
    const char* colon = std::strchr(portText, ':');
    std::string name = colon ? std::string(portText, colon) : std::string(portText);
    return name.substr(0, 39);
}

bool HostVerdict::PortOpen(uint32_t before, uint32_t after) { return before == 0 && Held(after); }

std::string HostVerdict::PortLine(const std::string& name, uint32_t before, uint32_t after)
{
    if (name.empty()) return "port none given: not open";
    const std::string port = "port " + name;
    if (PortOpen(before, after)) return port + " open";
    const std::string notOpen = port + " not open: ";
    if (Missing(before))
        return notOpen + "Windows has no such port (another number, an adapter unplugged, Bluetooth not connected)";
    if (Held(before)) return notOpen + "another program holds it (let the screen reader's braille go first)";
    if (before == 0 && after == 0) return notOpen + "the driver could not use it (are the line settings right?)";
    if (before == 0 && Missing(after)) return notOpen + "it went away during BrlInit (an adapter unplugged?)";
    return notOpen + "Windows error " + std::to_string(before ? before : after);
}
