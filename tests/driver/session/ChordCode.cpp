/*
 * Works out the callback line that a set of held keys leads to, and checks a printed line against
 * the keys of a pool when the chord itself is not given. Both read the word as one code byte per
 * key, filled from the lowest byte up.
 */
#include "ChordCode.h"

#include <cstdint>
#include <cstdio>

namespace {
int CodeByte(int index)
{
    return index <= 128 ? index : (index <= 228 ? 0x81 : 0x82);
}
}

std::optional<std::string> ChordCode::Line(const std::set<int>& indexes)
{
    uint32_t word = 0;
    unsigned routing = 0;
    for (int k : indexes) { // ascending
        // Each further key moves the earlier ones up a byte: indexes 1, 2 and 130 give 0x00010281
        // with routing number 2, printed as 0x80010281. A fifth key pushes the lowest index out of
        // the 32 bits.
        word = (word << 8) | static_cast<uint32_t>(CodeByte(k));
        if (k >= 129 && k <= 228) routing = static_cast<unsigned>(k - 128);
        if (k >= 229) routing = static_cast<unsigned>(k - 28);
    }
    if (word == 0) return std::nullopt;
    char line[48];
    std::snprintf(line, sizeof line, "JFWKEYFUNC 0x%08X %u", word | 0x80000000u, routing);
    return std::string(line);
}

std::string ChordCode::Implausible(const std::string& line, const KeyPool& pool)
{
    unsigned word = 0, routing = 0;
    if (std::sscanf(line.c_str(), "JFWKEYFUNC 0x%x %u", &word, &routing) != 2) return "not a key line";
    if ((word & 0x80000000u) == 0) return "bit 31 is clear";
    bool routingKey = false;
    for (int shift = 0; shift < 32; shift += 8) {
        const uint8_t code = static_cast<uint8_t>(word >> shift);
        const uint8_t low7 = code & 0x7F;
        if (shift == 24) {
            // Bit 31 is set on every word: the fourth key's code is the byte with or without it.
            if (low7 == 0) break;
            if (!pool.HasCodeByte(code) && !pool.HasCodeByte(low7)) return "a key the display does not have";
            routingKey = routingKey || code == 0x81;
            break;
        }
        if (code == 0) {
            // A zero byte must end the word. Bit 31 is masked out first, so 0x80000002 passes
            // while 0x80010002 has a gap.
            if (((word & 0x7FFFFFFFu) >> shift) != 0) return "a gap between code bytes";
            break;
        }
        if (!pool.HasCodeByte(code)) return "a key the display does not have";
        routingKey = routingKey || code == 0x81;
    }
    if (routingKey && (routing < 1 || static_cast<int>(routing) > pool.RoutingCells()))
        return "a routing number the display does not have";
    if (!routingKey && routing != 0) return "a routing number without a routing key";
    return "";
}
