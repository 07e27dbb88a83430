/*
 * Turns evidence gathered by the caller into the answer lines for a failed driver load and for the
 * port after BrlInit. It makes no system calls and keeps no state, so each result depends on the
 * arguments alone. For a load, the bitness read from the file's first bytes helps to explain the
 * error code. For a port, the name cut from the init text, two trial opens and the findings from
 * the driver's log are weighed in a fixed order, where the first test that matches decides.
 */
#include "HostVerdict.h"

#include <cstring>

namespace {
// Reads from the last byte down, so the bytes 4C 01 give 0x01 and then 0x014C. It checks no
// bounds: the caller must know that at + size lies within the data, and size may be at most 4.
uint32_t Little(const unsigned char* bytes, std::size_t at, std::size_t size)
{
    uint32_t value = 0;
    for (std::size_t i = size; i-- > 0;) value = (value << 8) | bytes[at + i];
    return value;
}

bool Missing(uint32_t error) { return error == HostVerdict::kFileNotFound || error == HostVerdict::kPathNotFound; }
// Windows reports access denied, not only a sharing violation, when a serial port is already open
// elsewhere, so both count as held.
bool Held(uint32_t error) { return error == HostVerdict::kAccessDenied || error == HostVerdict::kSharingViolation; }
}

int HostVerdict::ProgramBits(const unsigned char* bytes, std::size_t count)
{
    // 0x40 bytes are the whole DOS header, whose last field, at 0x3C, holds the offset of the PE
    // header.
    if (!bytes || count < 0x40 || bytes[0] != 'M' || bytes[1] != 'Z') return 0;
    const uint32_t pe = Little(bytes, 0x3C, 4);
    // pe > count has to be tested first, or the unsigned subtraction would wrap. The 6 bytes are
    // the signature and the machine field: with 4096 bytes and pe at 4092 only 4 remain, so the
    // answer is 0, unknown.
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
        // A fileBits of 0 means unknown and must not be reported as a mismatch; it gets the
        // "damaged or wrong file" text, as does a file of matching bits.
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
    // "COM3:9600,n,8,1" gives "COM3"; a text without a colon is the name as it stands.
    const char* colon = std::strchr(portText, ':');
    std::string name = colon ? std::string(portText, colon) : std::string(portText);
    return name.substr(0, 39);
}

// The tests go from specific to general, and failures come before success, because a log may hold
// both a failure and "BrlInit: returns". The first search text leaves out the initial umlaut of
// its word, so it matches however the log encodes that letter.
HostVerdict::LogSays HostVerdict::PortFromLog(const std::string& lines)
{
    LogSays says;
    // Every message of a port that could not be opened or set up names the port ("Schnittstelle")
    // or starts with "!!!!"; a start without them that got to its end opened the port.
    const std::size_t failed = lines.find("ffnen der Schnittstelle fehlgeschlagen");
    if (failed != std::string::npos) {
        says.port = LogSays::Port::NotOpen;
        const std::size_t reason = lines.find("Grund: ", failed);
        const std::size_t end = reason == std::string::npos ? reason : lines.find_first_of("\r\n", reason);
        // 7 is the length of "Grund: ". If no line end follows, end is npos and substr takes the
        // rest of the text.
        if (reason != std::string::npos) says.reason = lines.substr(reason + 7, end - reason - 7);
        while (!says.reason.empty() && (says.reason.back() == ' ' || says.reason.back() == '.')) says.reason.pop_back();
        return says;
    }
    // Has to precede the general "!!!! " test, which would match as well but give no reason.
    if (lines.find("!!!! BuildCommDCB") != std::string::npos) {
        says.port = LogSays::Port::NotOpen;
        says.reason = "the line settings after the colon are not valid";
        return says;
    }
    if (lines.find("Schnittstelle") != std::string::npos || lines.find("!!!! ") != std::string::npos) {
        says.port = LogSays::Port::NotOpen;
        return says;
    }
    if (lines.find("BrlInit: returns") != std::string::npos) says.port = LogSays::Port::Open;
    return says;
}

std::string HostVerdict::PortLine(const std::string& name, uint32_t before, uint32_t after, const LogSays& log,
                                  bool portsLocked)
{
    if (name.empty()) return "port none given: not open";
    const std::string port = "port " + name;
    const std::string notOpen = port + " not open: ";
    // The trial open made before BrlInit outranks the log: a port that was missing or held then is
    // reported as such whatever the driver wrote.
    if (Missing(before))
        return notOpen + "Windows has no such port (another number, an adapter unplugged, Bluetooth not connected)";
    if (Held(before)) return notOpen + "another program holds it (let the screen reader's braille go first)";
    if (log.port == LogSays::Port::NotOpen)
        return notOpen + (log.reason.empty() ? std::string("the driver could not open it, says its log")
                                             : "the driver's log says: " + log.reason);
    if (log.port == LogSays::Port::Open) return port + " open";
    // Where a port can be opened twice, a second open succeeds even while the driver holds it, so
    // the tests below, which rely on after, would prove nothing.
    if (!portsLocked)
        return port + ": whether the driver opened it shows in its log (BrlDrvLogging=1); this system lets "
                      "a port be opened twice, so the stand-in cannot see it";
    // Free before and refused after, for example 0 and then access denied, means that the driver
    // took it. The caller also passes 0 for before when the driver was already running.
    if (before == 0 && Held(after)) return port + " open";
    if (before == 0 && after == 0) return notOpen + "the driver could not use it (are the line settings right?)";
    if (before == 0 && Missing(after)) return notOpen + "it went away during BrlInit (an adapter unplugged?)";
    return notOpen + "Windows error " + std::to_string(before ? before : after);
}
