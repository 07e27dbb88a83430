/*
 * Holds the table of modules a simulated display has and builds the bytes it sends about them.
 * Answer and SetPresent change the table, while DataBlock, RoutingBlocks and StepBlock only read
 * it. All outgoing bytes pass through Block, which adds the length and doubles escapes, so
 * payloads are put together unescaped. Nothing is sent from here; the caller gets the bytes.
 */
#include "ModularDisplay.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace displaysim {

namespace {
constexpr uint8_t kEscape = 0x1B;
constexpr uint8_t kModuleInfo = 0x50;
constexpr uint8_t kModuleData = 0x51;
constexpr uint8_t kRoutingFlag = 0x08;
constexpr uint8_t kStepFlag = 0x01;

std::string TypeText(uint16_t type)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04X", type);
    return text;
}
}

ModularDisplay::ModularDisplay(int textCells)
{
    auto add = [this](uint16_t type, uint16_t serial, int cells, int dataLength) {
        DisplayModule m{type, serial, cells, dataLength};
        m.shown.assign(static_cast<std::size_t>(cells), 0);
        modules.push_back(m);
    };
    if (textCells == 80) {
        // The braille module has to be added first, because BrailleType, RoutingBlocks and
        // StepBlock take modules.front() for it.
        add(0x4180, 0x0101, 80, 18);
        add(0x4190, 0x0201, 4, 3);
        add(0x4191, 0x0301, 12, 6);
        add(0x4193, 0x0401, 0, 9);
    } else if (textCells == 64) {
        add(0x4181, 0x0101, 64, 15);
        add(0x4190, 0x0201, 4, 3);
        add(0x4192, 0x0301, 0, 10);
    } else {
        throw std::invalid_argument("a modular display has 64 or 80 text cells (got " + std::to_string(textCells) + ")");
    }
}

const DisplayModule* ModularDisplay::Find(uint16_t type) const
{
    for (const DisplayModule& m : modules)
        if (m.type == type) return &m;
    return nullptr;
}

DisplayModule* ModularDisplay::FindMutable(uint16_t type)
{
    // Casting const away is allowed here since this method is not const, so the modules it reaches
    // are not const either.
    return const_cast<DisplayModule*>(static_cast<const ModularDisplay*>(this)->Find(type));
}

std::vector<uint8_t> ModularDisplay::Block(uint8_t identifier, const std::vector<uint8_t>& payload)
{
    std::vector<uint8_t> bytes = {kEscape, identifier};
    auto put = [&bytes](uint8_t b) {
        bytes.push_back(b);
        if (b == kEscape) bytes.push_back(b);
    };
    // The length counts payload bytes before doubling and is itself doubled when it is 1B. A
    // payload of the single byte 1B under identifier 50 becomes 1B 50 01 1B 1B. One byte holds the
    // length, so a payload can have at most 255 bytes.
    put(static_cast<uint8_t>(payload.size()));
    for (uint8_t b : payload) put(b);
    return bytes;
}

std::vector<uint8_t> ModularDisplay::InfoBlock(uint16_t type, uint16_t serial, uint8_t event)
{
    // Type and serial number go low byte first: type 4180 is sent as 80 41. The event is the last
    // of nine bytes.
    return Block(kModuleInfo, {static_cast<uint8_t>(type), static_cast<uint8_t>(type >> 8), static_cast<uint8_t>(serial),
                               static_cast<uint8_t>(serial >> 8), 0, 0, 0, 0, event});
}

std::vector<uint8_t> ModularDisplay::Answer(const DecodedFrame& frame)
{
    std::vector<uint8_t> answer;
    switch (frame.kind) {
    case FrameKind::ModuleQuery:
        for (DisplayModule& m : modules) {
            if (!m.present) continue;
            // A query starts the handshake over: each module present is reported again and counts
            // as unacknowledged until a new ModuleAck names it.
            m.acknowledged = false;
            const std::vector<uint8_t> info = InfoBlock(m.type, m.serial, 1);
            answer.insert(answer.end(), info.begin(), info.end());
        }
        break;
    case FrameKind::ModuleAck:
        for (DisplayModule& m : modules)
            if (m.type == frame.moduleType && m.serial == frame.moduleSerial) m.acknowledged = true;
        break;
    case FrameKind::ModuleCells:
        for (DisplayModule& m : modules) {
            if (m.type != frame.moduleType || m.serial != frame.moduleSerial || !m.present) continue;
            // Only the overlap is copied: surplus cells are ignored, and a short payload leaves
            // the remaining cells as they were.
            const std::size_t n = std::min(m.shown.size(), frame.payload.size());
            std::copy(frame.payload.begin(), frame.payload.begin() + static_cast<std::ptrdiff_t>(n), m.shown.begin());
        }
        break;
    default:
        break;
    }
    return answer;
}

std::vector<uint8_t> ModularDisplay::SetPresent(uint16_t type, bool present)
{
    DisplayModule* m = FindMutable(type);
    if (!m) throw std::invalid_argument("the display has no module " + TypeText(type));
    m->present = present;
    // Cleared in both directions, so a module that returns has to be acknowledged again.
    m->acknowledged = false;
    // A module that is pulled out loses its cells and comes back blank.
    if (!present) m->shown.assign(m->shown.size(), 0);
    return InfoBlock(m->type, m->serial, present ? 1 : 0);
}

std::vector<uint8_t> ModularDisplay::DataBlock(uint16_t type, const std::vector<uint8_t>& data) const
{
    const DisplayModule* m = Find(type);
    if (!m) throw std::invalid_argument("the display has no module " + TypeText(type));
    std::vector<uint8_t> payload = {static_cast<uint8_t>(type), static_cast<uint8_t>(type >> 8),
                                    static_cast<uint8_t>(m->serial), static_cast<uint8_t>(m->serial >> 8)};
    payload.insert(payload.end(), data.begin(), data.end());
    return Block(kModuleData, payload);
}

std::vector<uint8_t> ModularDisplay::RoutingBlocks(int cell) const
{
    const DisplayModule& braille = modules.front();
    if (cell < 1 || cell > braille.cells)
        throw std::out_of_range("routing cell " + std::to_string(cell) + " is not 1 to " + std::to_string(braille.cells));
    // The routing bitmap, one bit per cell, fills the end of the data: it starts at 18 - 80 / 8 =
    // 8 for 80 cells and at 15 - 64 / 8 = 7 for 64.
    const int bitmapStart = braille.dataLength - braille.cells / 8;
    std::vector<uint8_t> data(static_cast<std::size_t>(braille.dataLength), 0);
    data[0] = kRoutingFlag;
    // Built while the bitmap is still all zero, which makes it the release; it is appended after
    // the press below.
    std::vector<uint8_t> released = DataBlock(braille.type, data);
    // Cells count from 1 and the lowest bit comes first. Cell 10 of 80 sets byte 8 + 9 / 8 = 9 to
    // 1 << 1 = 02.
    data[static_cast<std::size_t>(bitmapStart + (cell - 1) / 8)] = static_cast<uint8_t>(1u << ((cell - 1) % 8));
    std::vector<uint8_t> bytes = DataBlock(braille.type, data);
    bytes.insert(bytes.end(), released.begin(), released.end());
    return bytes;
}

std::vector<uint8_t> ModularDisplay::StepBlock(int counter, int count) const
{
    const DisplayModule& braille = modules.front();
    // The counters lie from byte 2 up to the bitmap at most: bytes 2 to 5 with 80 cells, 2 to 4
    // with 64.
    const int counters = braille.cells == 80 ? 4 : 3;
    if (counter < 0 || counter >= counters)
        throw std::out_of_range("step counter " + std::to_string(counter) + " is not 0 to " + std::to_string(counters - 1));
    if (count < -128 || count > 127) throw std::out_of_range("a step count is -128 to 127");
    std::vector<uint8_t> data(static_cast<std::size_t>(braille.dataLength), 0);
    data[0] = kStepFlag;
    // Sent as a two's complement byte: a count of -1 on counter 1 puts FF into byte 3.
    data[static_cast<std::size_t>(2 + counter)] = static_cast<uint8_t>(static_cast<int8_t>(count));
    return DataBlock(braille.type, data);
}

} // namespace displaysim
