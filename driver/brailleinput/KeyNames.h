#pragma once
// The constant name tables of the key-definition file: braille key names (and key numbers),
// virtual-key names, and reading numbers as the Windows runtime reads them.

#include <cstdint>
#include <string>

namespace KeyNames {

// Braille key bits: B1 = 0x001 .. B8 = 0x080, B9 = 0x100, B0 = 0x200.
constexpr uint32_t kB0 = 0x200;
constexpr int kBrailleKeyCount = 10;

// Name of the braille key at position 0..9 (B1 .. B9, then B0); its bit is 1 << position.
const char* BrailleKeyName(int position);

// A braille key name of equal length (case ignored) gives its bit; otherwise the text is read
// as a number, of which 0 to 10 name a key (0 and 10 both B0). Anything else gives 0.
uint32_t KeyNameToBits(const std::string& text);

struct VirtualKeyRow {
    const char* name;
    uint16_t value;
    int kind;  // always 1: a key of the keyboard
};

// The rows in their search order.
const VirtualKeyRow* VirtualKeyRows();
int VirtualKeyRowCount();

// Request bits of a virtual-key action.
constexpr uint32_t kMake = 0x80000000u;
constexpr uint32_t kBreak = 0x40000000u;
// ".P" keeps only kMake, ".R" only kBreak; anything else both. `suffix` points just past a
// name or number.
uint32_t RequestBits(const char* suffix);

// The first row whose name the token begins with (case ignored) and which the token ends
// right after or continues with "."; null when none. `request` gets the suffix's bits.
const VirtualKeyRow* FindVirtualKeyName(const std::string& token, uint32_t& request);

// The first row with this value, or null (the listing's name of a key).
const VirtualKeyRow* FindVirtualKeyValue(uint32_t value);

// strtoul with base 0 as the Windows runtime has it: 32 bits, so an overflow is 0xFFFFFFFF
// and a minus sign wraps; leading white space, "0x" hexadecimal, a leading 0 octal.
// `end` (if given) points past the digits read, or at `text` when there were none.
uint32_t ReadNumber(const char* text, const char** end = nullptr);

}
