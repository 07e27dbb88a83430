#pragma once
// The text that goes into the support zip beside the files: which drivers lie in the screen
// reader's folder (version and architecture), the log settings, which logs were found and
// where, and the finder's answer. Sentences, one a line, as the finder says them.

#include <string>
#include <vector>

struct DriverFileFacts {
    std::string name;           // ska24drv.kvd
    std::string productVersion; // from its version resource; empty when it has none
    std::string architecture;   // Architecture() of its first bytes
    bool keyFile = false;       // a <name>.kmp beside it
};

struct SupportFacts {
    std::string folder;
    std::string windowsVersion;
    std::vector<DriverFileFacts> drivers;
    int logging = 0; // BrlDrvLogging of jfw.ini
    int byteLog = 0; // BrlDrvByteLog
    bool iniFound = false;
    std::vector<std::string> logsFound; // where each brldrv.log came from
    std::vector<std::string> finderAnswer;
};

class SupportSummary {
public:
    // "32-bit", "64-bit", "ARM64" or "not a Windows program", from the start of a file.
    static std::string Architecture(const std::string& firstBytes);
    // summary.txt, lines ending in CR LF.
    static std::string Text(const SupportFacts& facts);
    // What the finder says after writing the zip.
    static std::vector<std::string> Said(const SupportFacts& facts, const std::string& zipPath);
};
