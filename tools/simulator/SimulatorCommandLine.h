#pragma once
// The command line of `displaysim`.

#include "DisplayConfig.h"

#include <string>

namespace displaysim {

struct SimulatorCommandLine {
    DisplayConfig config;
    std::string model;   // empty when the cell counts were given
    std::string replayLog;  // a byte log whose reads are played first; empty for none
    bool help = false;
    std::string error;   // set when the arguments are unusable

    static SimulatorCommandLine Parse(int argc, const char* const* argv);
    static std::string Usage();
};

} // namespace displaysim
