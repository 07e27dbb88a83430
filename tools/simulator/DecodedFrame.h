#pragma once
// One unit of what the driver sent, as the display's decoder saw it.

#include <cstdint>
#include <string>
#include <vector>

namespace displaysim {

enum class FrameKind {
    Cells,      // 1B 01 and one byte per cell: text cells, then status cells
    Startup05,  // start-up command 1B 05
    Startup12,  // start-up command 1B 12 with its two bytes (01 01 from the drivers)
    Incomplete, // a frame cut short by a new frame (or by unplugging); never shown
    Unknown,    // a stray byte outside a frame, a lone 1B, or 1B with an identifier we do not know
    ModuleQuery,  // modular display: 1B 50 05 00 00 00 00 04, which modules are there
    ModuleAck,    // modular display: 1B 50 05 type serial 01, a module's arrival or removal seen
    ModuleCells,  // modular display: 1B 51 n type serial 00 00 count and the cells of one module
};
inline constexpr int kFrameKindCount = 8;

const char* FrameKindName(FrameKind kind);

struct DecodedFrame {
    FrameKind kind = FrameKind::Unknown;
    // Identifier byte after 1B; for Incomplete the identifier of the frame that was cut short.
    uint8_t identifier = 0;
    // The bytes as they came over the line, doubled escapes included.
    std::vector<uint8_t> wire;
    // The unescaped bytes after the identifier: the cells of a cell frame; for a module frame
    // those after its length byte (of ModuleCells only the cells).
    std::vector<uint8_t> payload;
    // Module frames: the module they are for (type and serial number, low byte first on the wire).
    uint16_t moduleType = 0;
    uint16_t moduleSerial = 0;
    // CLOCK_MONOTONIC arrival times of the first and the last byte, in ns.
    int64_t firstByteNs = 0;
    int64_t lastByteNs = 0;
};

// "1B 01 0A" style.
std::string HexBytes(const std::vector<uint8_t>& bytes);

} // namespace displaysim
