#pragma once
// A pseudo-terminal: the master side is the display, the slave side is the driver's serial port.
//
// The simulator keeps a descriptor of the slave side open itself. Without it the master sees a
// hang-up each time the driver closes its port (reads fail with EIO) and, depending on timing,
// bytes the driver wrote just before closing are lost. With it the line stays up whether or not
// the driver has the port open, just as a display stays connected while nobody has the port
// open. Only closing the master (unplugging) ends the line for the driver.

#include <string>

namespace displaysim {

class PseudoTerminal {
public:
    // Opens the pair and puts the line in raw mode (no echo, no translation); throws
    // std::system_error on failure.
    PseudoTerminal();
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    int MasterFd() const { return masterFd; }
    const std::string& SlavePath() const { return slavePath; }

    // Discards what the display sent that the driver has not read yet.
    void DiscardDriverInput();

private:
    int masterFd = -1;
    int slaveFd = -1;
    std::string slavePath;
};

} // namespace displaysim
