#pragma once
// Blendor.rul in the program directory: the rules used when a merge line names none.
// Written at start-up when missing; an existing one is never touched.

#include <string>

#include "FileSystem.h"

class DefaultRuleFile {
public:
    static constexpr const char* kName = "Blendor.rul";

    // The file's bytes: its lines in Windows-1252, each ending in CR LF.
    static std::string Contents();
    // Number of lines written, 0 when the file exists already or cannot be written.
    static unsigned Write(FileSystem& files, const std::string& programDirectory);
};
