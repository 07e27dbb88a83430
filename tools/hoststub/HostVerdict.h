#pragma once
// What the stand-in tells about a driver that did not load and about the port after BrlInit,
// in sentences a support person can read out: a code alone says nothing on the phone.

#include <cstddef>
#include <cstdint>
#include <string>

class HostVerdict {
public:
    // System error codes the verdicts tell apart.
    static constexpr uint32_t kFileNotFound = 2;
    static constexpr uint32_t kPathNotFound = 3;
    static constexpr uint32_t kAccessDenied = 5;
    static constexpr uint32_t kSharingViolation = 32;
    static constexpr uint32_t kModuleNotFound = 126;
    static constexpr uint32_t kProcedureNotFound = 127;
    static constexpr uint32_t kBadExeFormat = 193;

    // Bits of the Windows program in the first bytes of a file (its PE header): 32, 64, or 0
    // when the bytes are no Windows program or library of either.
    static int ProgramBits(const unsigned char* bytes, std::size_t count);

    // "load failed <code>: <meaning>". ownBits: this program's; fileBits: the driver file's
    // (ProgramBits, 0 when unknown); systemText: the system's message for other codes.
    static std::string LoadFailed(uint32_t error, int ownBits, int fileBits, const std::string& systemText = "");

    // The port name of a port text ("COM1:9600,n,8,1" gives "COM1"), as the drivers take it.
    static std::string PortName(const char* portText);

    // What the driver's log says of the port, from the lines it wrote during BrlInit.
    struct LogSays {
        enum class Port { Unknown, Open, NotOpen } port = Port::Unknown;
        std::string reason; // why not, when the log gives it
    };
    static LogSays PortFromLog(const std::string& linesOfBrlInit);

    // "port <name> open" or "port <name> not open: <why>", from opening the port here before
    // and after BrlInit (0: it opened, and was closed again at once; else the system error)
    // and from the driver's log. portsLocked: the system refuses a second open of a port that
    // is open (Windows does; Wine does not, so there only the log or a missing port tells).
    static std::string PortLine(const std::string& name, uint32_t before, uint32_t after, const LogSays& log,
                                bool portsLocked);
};
