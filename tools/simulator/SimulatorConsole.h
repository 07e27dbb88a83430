#pragma once
// The interactive side of `displaysim`: shows the frames the driver sends and turns command
// lines into what the display sends (see HelpText()).

#include "DecodedFrame.h"

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <mutex>
#include <string>
#include <vector>

namespace displaysim {

class DisplaySimulator;

class SimulatorConsole {
public:
    // Shows every frame of `simulator` on `out` until destroyed.
    SimulatorConsole(DisplaySimulator& simulator, std::ostream& out);
    ~SimulatorConsole();
    SimulatorConsole(const SimulatorConsole&) = delete;
    SimulatorConsole& operator=(const SimulatorConsole&) = delete;

    // Runs one command line; false when it asked to quit.
    bool Execute(const std::string& line);
    // Runs commands until quit or the end of the input.
    void Run(std::istream& in);
    void ShowFrame(const DecodedFrame& frame);
    static const char* HelpText();

private:
    void Print(const std::string& text);
    std::string Stamp(int64_t ns) const;
    std::string CellsLine(const std::vector<uint8_t>& cells) const;
    bool ReportSent(bool ok);  // prints what went out, or why nothing did; true

    DisplaySimulator& simulator;
    std::ostream& out;
    std::mutex outMutex;
    const int64_t startNs;
    std::size_t nextSent = 0;
};

} // namespace displaysim
