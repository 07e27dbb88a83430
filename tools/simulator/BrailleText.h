#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace displaysim {

// The cells as Unicode braille in UTF-8: U+2800 + cell byte (dot 1 = bit 0 ... dot 8 = bit 7).
std::string BrailleText(const std::vector<uint8_t>& cells);

} // namespace displaysim
