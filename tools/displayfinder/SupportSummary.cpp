/*
 * Turns the facts gathered about a screen reader folder into sentences, and reads a program's
 * architecture from its first bytes. Text gives the full summary as one string, while Said gives
 * the few lines shown once the zip is written, both from a SupportFacts. Nothing here touches
 * files, so the facts must be filled in before either is called. Setting values outside the known
 * range are printed with their number.
 */
#include "SupportSummary.h"

#include <cstdint>

namespace {
uint32_t Read32(const std::string& b, std::size_t at)
{
    if (at + 4 > b.size()) return 0;
    // Going through unsigned char keeps bytes from 0x80 up from being sign-extended into the
    // higher ones; the top byte is widened first so that its shift stays out of the sign bit.
    return static_cast<uint32_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8 |
                                 static_cast<unsigned char>(b[at + 2]) << 16 |
                                 static_cast<uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24);
}

std::string LogLevel(int logging)
{
    switch (logging) {
    case 0:
        return "0, no log";
    case 1:
        return "1, the log file brldrv.log";
    case 2:
        return "2, the debugger output, no file";
    default:
        return std::to_string(logging) + ", a value the drivers do not know";
    }
}

std::string ByteLogLevel(int byteLog)
{
    switch (byteLog) {
    case 0:
        return "0, no byte lines";
    case 1:
        return "1, byte lines without what the user read or typed";
    case 2:
        return "2, every byte, with what the user read and typed";
    default:
        return std::to_string(byteLog) + ", a value the drivers do not know";
    }
}
}

std::string SupportSummary::Architecture(const std::string& b)
{
    // 0x40 bytes are the least that hold the four-byte header offset at 0x3C.
    if (b.size() < 0x40 || b[0] != 'M' || b[1] != 'Z') return "not a Windows program";
    const uint32_t pe = Read32(b, 0x3C);
    // The size comparison comes first so that the subtraction can't wrap; 6 covers the signature
    // and the two machine bytes. An offset beyond the bytes passed in gives the same answer as a
    // foreign file. The explicit length 4 keeps the two zero bytes in the string.
    if (pe > b.size() || b.size() - pe < 6 || b.compare(pe, 4, std::string("PE\0\0", 4)) != 0)
        return "not a Windows program";
    const unsigned machine = static_cast<unsigned char>(b[pe + 4]) | static_cast<unsigned char>(b[pe + 5]) << 8;
    switch (machine) {
    case 0x014C:
        return "32-bit";
    case 0x8664:
        return "64-bit";
    case 0xAA64:
        return "ARM64";
    default:
        return "not a Windows program";
    }
}

std::string SupportSummary::Text(const SupportFacts& facts)
{
    std::vector<std::string> lines;
    lines.push_back("Support file of the braille display drivers.");
    lines.push_back("Screen reader folder: " + facts.folder + ".");
    if (!facts.windowsVersion.empty()) lines.push_back("Windows: " + facts.windowsVersion + ".");
    if (facts.drivers.empty()) lines.push_back("No driver file (*.kvd) lies in that folder.");
    // With neither version nor key file the line reads "Driver ska24drv.kvd: version unknown,
    // 32-bit, no key-definition file."
    for (const DriverFileFacts& d : facts.drivers)
        lines.push_back("Driver " + d.name + ": version " + (d.productVersion.empty() ? "unknown" : d.productVersion) +
                        ", " + d.architecture +
                        (d.keyFile ? ", with its key-definition file." : ", no key-definition file."));
    // Without the ini the two numbers are mere defaults, so they aren't shown as settings.
    if (facts.iniFound) {
        lines.push_back("jfw.ini: BrlDrvLogging=" + LogLevel(facts.logging) + ".");
        lines.push_back("jfw.ini: BrlDrvByteLog=" + ByteLogLevel(facts.byteLog) + ".");
    } else {
        lines.push_back("No jfw.ini lies in that folder.");
    }
    if (facts.logsFound.empty()) lines.push_back("No brldrv.log was found.");
    for (const std::string& log : facts.logsFound) lines.push_back("Log: " + log + ".");
    if (!facts.finderAnswer.empty()) {
        lines.push_back("The display finder said:");
        lines.insert(lines.end(), facts.finderAnswer.begin(), facts.finderAnswer.end());
    }
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

std::vector<std::string> SupportSummary::Said(const SupportFacts& facts, const std::string& zipPath)
{
    std::vector<std::string> lines;
    std::string holds = "It holds " + std::to_string(facts.drivers.size()) + " driver versions";
    // Three drivers and two logs give "It holds 3 driver versions, 2 logs, and the finder's
    // answer."; without logs the middle becomes " and no log".
    holds += facts.logsFound.empty()
                 ? " and no log"
                 : ", " + std::to_string(facts.logsFound.size()) + (facts.logsFound.size() == 1 ? " log" : " logs");
    lines.push_back(holds + ", and the finder's answer.");
    if (facts.logsFound.empty())
        lines.push_back(
            facts.iniFound && facts.logging == 1
                ? "No brldrv.log was found, although logging is on: start braille once, then collect again."
                : "No brldrv.log was found: logging is off. Set BrlDrvLogging=1 in jfw.ini, restart braille, "
                  "and collect again.");
    if (facts.byteLog >= 2)
        lines.push_back("Careful: BrlDrvByteLog is 2, so the log holds what the user read and typed.");
    lines.push_back("The zip file is " + zipPath + ".");
    return lines;
}
