/*
 * Turns cell bytes into text by building the three UTF-8 bytes of each character directly.
 */
#include "BrailleText.h"

namespace displaysim {

std::string BrailleText(const std::vector<uint8_t>& cells)
{
    std::string text;
    text.reserve(cells.size() * 3);
    for (uint8_t cell : cells) {
        // U+2800..U+28FF: E2 A0..A3 80..BF
        text += static_cast<char>(0xE2);
        // The top two bits of the cell go here, the low six into the next byte: cell 0xC1 gives E2
        // A3 81.
        text += static_cast<char>(0xA0 | (cell >> 6));
        text += static_cast<char>(0x80 | (cell & 0x3F));
    }
    return text;
}

} // namespace displaysim
