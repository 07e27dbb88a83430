#pragma once
// kmpcheck's command line.

#include <cstdint>
#include <string>

struct CheckCommandLine {
    // Exit codes: clean, warnings, errors, and a command line that cannot be used.
    enum Exit { kClean = 0, kWarnings = 1, kErrors = 2, kUsage = 3 };

    std::string file;
    bool listing = false;
    std::string listingFile; // empty: the listing alone to standard output
    bool layoutGiven = false;
    uint16_t language = 0; // of --layout
    std::string layoutId;  // --layout as the system names it: eight hex digits
    std::string model;     // --model; empty: from the file's name, if it is a driver's
    bool help = false;
    std::string error; // set when the arguments are unusable

    static CheckCommandLine Parse(int argc, const char* const* argv);
    static const char* Usage();
};
