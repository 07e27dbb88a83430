#pragma once
// The modules of a simulated modular display: which ones it has, which are plugged in,
// which the driver has acknowledged, and the blocks the display sends about them
// (module information on the driver's query or when a module comes or goes, and data
// blocks with their keys, step counters and routing keys).

#include "DecodedFrame.h"

#include <cstdint>
#include <string>
#include <vector>

namespace displaysim {

struct DisplayModule {
    uint16_t type;
    uint16_t serial;
    int cells;                    // 0 for a key module
    int dataLength;               // its data block, flags byte first
    bool present = true;
    bool acknowledged = false;
    std::vector<uint8_t> shown{};  // the cells it shows
};

class ModularDisplay {
public:
    // The modules a display with that many text cells has: the braille module (80 or 64
    // cells), the 4-cell status module and key modules.
    explicit ModularDisplay(int textCells);

    const std::vector<DisplayModule>& Modules() const { return modules; }
    // The module of a type, or null when the display has none.
    const DisplayModule* Find(uint16_t type) const;
    uint16_t BrailleType() const { return modules.front().type; }

    // What the display answers to a frame from the driver (empty for most).
    std::vector<uint8_t> Answer(const DecodedFrame& frame);
    // A module plugged in or pulled out: its module-information block (event 1 or 0).
    std::vector<uint8_t> SetPresent(uint16_t type, bool present);
    // A data block of a module (data = the block after type and serial number).
    std::vector<uint8_t> DataBlock(uint16_t type, const std::vector<uint8_t>& data) const;
    // Press and release of a routing key (cell from 1) of the braille module: two blocks.
    std::vector<uint8_t> RoutingBlocks(int cell) const;
    // Steps of a step counter (0 to 3) of the braille module, count -128 to 127.
    std::vector<uint8_t> StepBlock(int counter, int count) const;

    static std::vector<uint8_t> InfoBlock(uint16_t type, uint16_t serial, uint8_t event);
    static std::vector<uint8_t> Block(uint8_t identifier, const std::vector<uint8_t>& payload);

private:
    DisplayModule* FindMutable(uint16_t type);

    std::vector<DisplayModule> modules;
};

} // namespace displaysim
