#pragma once
// The "CLASSID" section of a settings index: "ID=first text,second text" per program,
// read line by line (whole lines, CR or LF ends them; headers as in INI files).

#include <cstdint>
#include <string>
#include <vector>

#include "TextFile.h"

struct SettingsIndexEntry {
    uint32_t Id = 0;   // 0 when the key is not a number that fits
    std::string First; // texts as they stand, letter case and blanks kept
    std::string Second;
    bool HasSecond = false;
};

class SettingsIndex {
public:
    // Appends one entry per line with '=' in every section named "CLASSID" (letter case
    // ignored); text from the first ';' on is a comment.
    static void Read(TextFile& file, std::vector<SettingsIndexEntry>& entries);

    // The key as a decimal ID, as the profile functions' integer reading takes it: leading
    // blanks, then digits up to the first other character. 0 for no digits or a number
    // beyond 32 bits.
    static uint32_t ParseId(const std::string& key);

    // "%010u": the ID in ten digits, as settings files are named.
    static std::string TenDigits(uint32_t id);
};
