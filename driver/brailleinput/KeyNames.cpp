/*
 * Translates the words of the key-definition file into numbers and back: braille keys to chord
 * bits, virtual-key names to key codes, and press or release suffixes to request bits. The tables
 * are constant and no state is kept between calls. ReadNumber serves as the fallback where a text
 * is no known name, and its end pointer lets a caller find a suffix behind a number.
 */
#include "KeyNames.h"

#include <cctype>
#include <cstring>

namespace KeyNames {
namespace {

// The position is the bit number, from B1 at bit 0 to B0 at bit 9. Reordering the names would
// change each chord's value.
const char* const kBrailleKeyNames[kBrailleKeyCount] = {"B1", "B2", "B3", "B4", "B5",
                                                        "B6", "B7", "B8", "B9", "B0"};
// Keys written as numbers: 0 and 10 both name B0.
constexpr uint32_t kNumberedKeys[] = {0x200, 0x001, 0x002, 0x004, 0x008, 0x010,
                                      0x020, 0x040, 0x080, 0x100, 0x200};

// Searched in this order: where two names share a value (0xDC, 0xDD) the search by value
// finds the VK_OEM_ name first.
constexpr VirtualKeyRow kVirtualKeys[] = {
    {"VK_BACK", 0x08, 1},
    {"VK_TAB", 0x09, 1},
    {"VK_CLEAR", 0x0C, 1},
    {"VK_RETURN", 0x0D, 1},
    {"VK_SHIFT", 0x10, 1},
    {"VK_CONTROL", 0x11, 1},
    {"VK_MENU", 0x12, 1},
    {"VK_PAUSE", 0x13, 1},
    {"VK_CAPITAL", 0x14, 1},
    {"VK_ESCAPE", 0x1B, 1},
    {"VK_SPACE", 0x20, 1},
    {"VK_PRIOR", 0x21, 1},
    {"VK_NEXT", 0x22, 1},
    {"VK_END", 0x23, 1},
    {"VK_HOME", 0x24, 1},
    {"VK_LEFT", 0x25, 1},
    {"VK_UP", 0x26, 1},
    {"VK_RIGHT", 0x27, 1},
    {"VK_DOWN", 0x28, 1},
    {"VK_SELECT", 0x29, 1},
    {"VK_PRINT", 0x2A, 1},
    {"VK_EXECUTE", 0x2B, 1},
    {"VK_SNAPSHOT", 0x2C, 1},
    {"VK_INSERT", 0x2D, 1},
    {"VK_DELETE", 0x2E, 1},
    {"VK_HELP", 0x2F, 1},
    {"VK_0", 0x30, 1},
    {"VK_1", 0x31, 1},
    {"VK_2", 0x32, 1},
    {"VK_3", 0x33, 1},
    {"VK_4", 0x34, 1},
    {"VK_5", 0x35, 1},
    {"VK_6", 0x36, 1},
    {"VK_7", 0x37, 1},
    {"VK_9", 0x39, 1},  // there is no VK_8: its key is reached as 0x38
    {"VK_A", 0x41, 1},
    {"VK_B", 0x42, 1},
    {"VK_C", 0x43, 1},
    {"VK_D", 0x44, 1},
    {"VK_E", 0x45, 1},
    {"VK_F", 0x46, 1},
    {"VK_G", 0x47, 1},
    {"VK_H", 0x48, 1},
    {"VK_I", 0x49, 1},
    {"VK_J", 0x4A, 1},
    {"VK_K", 0x4B, 1},
    {"VK_L", 0x4C, 1},
    {"VK_M", 0x4D, 1},
    {"VK_N", 0x4E, 1},
    {"VK_O", 0x4F, 1},
    {"VK_P", 0x50, 1},
    {"VK_Q", 0x51, 1},
    {"VK_R", 0x52, 1},
    {"VK_S", 0x53, 1},
    {"VK_T", 0x54, 1},
    {"VK_U", 0x55, 1},
    {"VK_V", 0x56, 1},
    {"VK_W", 0x57, 1},
    {"VK_X", 0x58, 1},
    {"VK_Y", 0x59, 1},
    {"VK_Z", 0x5A, 1},
    {"VK_LWIN", 0x5B, 1},
    {"VK_RWIN", 0x5C, 1},
    {"VK_APPS", 0x5D, 1},
    {"VK_SLEEP", 0x5F, 1},
    {"VK_NUMPAD0", 0x60, 1},
    {"VK_NUMPAD1", 0x61, 1},
    {"VK_NUMPAD2", 0x62, 1},
    {"VK_NUMPAD3", 0x63, 1},
    {"VK_NUMPAD4", 0x64, 1},
    {"VK_NUMPAD5", 0x65, 1},
    {"VK_NUMPAD6", 0x66, 1},
    {"VK_NUMPAD7", 0x67, 1},
    {"VK_NUMPAD8", 0x68, 1},
    {"VK_NUMPAD9", 0x69, 1},
    {"VK_MULTIPLY", 0x6A, 1},
    {"VK_ADD", 0x6B, 1},
    {"VK_SEPARATOR", 0x6C, 1},
    {"VK_SUBTRACT", 0x6D, 1},
    {"VK_DECIMAL", 0x6E, 1},
    {"VK_DIVIDE", 0x6F, 1},
    {"VK_F1", 0x70, 1},
    {"VK_F2", 0x71, 1},
    {"VK_F3", 0x72, 1},
    {"VK_F4", 0x73, 1},
    {"VK_F5", 0x74, 1},
    {"VK_F6", 0x75, 1},
    {"VK_F7", 0x76, 1},
    {"VK_F8", 0x77, 1},
    {"VK_F9", 0x78, 1},
    {"VK_F10", 0x79, 1},
    {"VK_F11", 0x7A, 1},
    {"VK_F12", 0x7B, 1},
    {"VK_F13", 0x7C, 1},
    {"VK_F14", 0x7D, 1},
    {"VK_F15", 0x7E, 1},
    {"VK_F16", 0x7F, 1},
    {"VK_F17", 0x80, 1},
    {"VK_F18", 0x81, 1},
    {"VK_F19", 0x82, 1},
    {"VK_F20", 0x83, 1},
    {"VK_F21", 0x84, 1},
    {"VK_F22", 0x85, 1},
    {"VK_F23", 0x86, 1},
    {"VK_F24", 0x87, 1},
    {"VK_NUMLOCK", 0x90, 1},
    {"VK_SCROLL", 0x91, 1},
    {"VK_LSHIFT", 0xA0, 1},
    {"VK_RSHIFT", 0xA1, 1},
    {"VK_LCONTROL", 0xA2, 1},
    {"VK_RCONTROL", 0xA3, 1},
    {"VK_LMENU", 0xA4, 1},
    {"VK_RMENU", 0xA5, 1},
    {"VK_BROWSER_BACK", 0xA6, 1},
    {"VK_BROWSER_FORWARD", 0xA7, 1},
    {"VK_BROWSER_REFRESH", 0xA8, 1},
    {"VK_BROWSER_STOP", 0xA9, 1},
    {"VK_BROWSER_SEARCH", 0xAA, 1},
    {"VK_BROWSER_FAVORITES", 0xAB, 1},
    {"VK_BROWSER_HOME", 0xAC, 1},
    {"VK_VOLUME_MUTE", 0xAD, 1},
    {"VK_VOLUME_DOWN", 0xAE, 1},
    {"VK_VOLUME_UP", 0xAF, 1},
    {"VK_MEDIA_NEXT_TRACK", 0xB0, 1},
    {"VK_MEDIA_PREV_TRACK", 0xB1, 1},
    {"VK_MEDIA_STOP", 0xB2, 1},
    {"VK_MEDIA_PLAY_PAUSE", 0xB3, 1},
    {"VK_LAUNCH_MAIL", 0xB4, 1},
    {"VK_LAUNCH_MEDIA_SELECT", 0xB5, 1},
    {"VK_LAUNCH_APP1", 0xB6, 1},
    {"VK_LAUNCH_APP2", 0xB7, 1},
    {"VK_OEM_1", 0xBA, 1},
    {"VK_OEM_PLUS", 0xBB, 1},
    {"VK_OEM_COMMA", 0xBC, 1},
    {"VK_OEM_MINUS", 0xBD, 1},
    {"VK_OEM_PERIOD", 0xBE, 1},
    {"VK_OEM_2", 0xBF, 1},
    {"VK_OEM_3", 0xC0, 1},
    {"VK_OEM_4", 0xDB, 1},
    {"VK_OEM_5", 0xDC, 1},
    {"VK_OEM_6", 0xDD, 1},
    {"VK_OEM_7", 0xDE, 1},
    {"VK_OEM_8", 0xDF, 1},
    {"VK_OEM_AX", 0xE1, 1},
    {"VK_OEM_102", 0xE2, 1},
    {"VK_ICO_HELP", 0xE3, 1},
    {"VK_ICO_00", 0xE4, 1},
    {"VK_PROCESSKEY", 0xE5, 1},
    {"VK_ICO_CLEAR", 0xE6, 1},
    {"VK_GR_ACUTE", 0xDD, 1},       // German keyboard: the key of VK_OEM_6
    {"VK_GR_CIRCUMFLEX", 0xDC, 1},  // German keyboard: the key of VK_OEM_5
};
constexpr int kVirtualKeyCount = sizeof kVirtualKeys / sizeof kVirtualKeys[0];
// Adding or removing a row needs this number changed too.
static_assert(kVirtualKeyCount == 151, "the virtual-key name table has 151 rows");

// Both texts must have at least n characters; the callers compare lengths first. The casts matter
// because toupper is undefined for negative char values.
bool SameText(const char* a, const char* b, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

int DigitValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    // Larger than any base used here, so the terminating NUL and punctuation end a number. Letters
    // past F come out as 16 or more and end it as well.
    return 99;
}
}

const char* BrailleKeyName(int position)
{
    return position >= 0 && position < kBrailleKeyCount ? kBrailleKeyNames[position] : "";
}

uint32_t KeyNameToBits(const std::string& text)
{
    // A name must fill the whole text, in either case: "b1" matches, "B1 " does not.
    for (int i = 0; i < kBrailleKeyCount; ++i)
        if (text.size() == 2 && SameText(text.c_str(), kBrailleKeyNames[i], 2)) return 1u << i;
    // Numbers 1 to 9 give the bits of B1 to B9. A text without digits reads as 0 and so gives B0,
    // while 11 and above give no bits. Text behind the digits is ignored.
    uint32_t number = ReadNumber(text.c_str());
    return number <= 10 ? kNumberedKeys[number] : 0;
}

// The array has no end marker, so it must be walked with the row count below.
const VirtualKeyRow* VirtualKeyRows() { return kVirtualKeys; }
int VirtualKeyRowCount() { return kVirtualKeyCount; }

uint32_t RequestBits(const char* suffix)
{
    // Only the letter right after the dot is looked at. Anything else, an empty suffix included,
    // asks for a press and a release.
    if (suffix[0] == '.') {
        if (suffix[1] == 'R' || suffix[1] == 'r') return kBreak;
        if (suffix[1] == 'P' || suffix[1] == 'p') return kMake;
    }
    return kMake | kBreak;
}

const VirtualKeyRow* FindVirtualKeyName(const std::string& token, uint32_t& request)
{
    // Set before the search, so the caller gets a defined value even when no row matches.
    request = kMake | kBreak;
    for (const VirtualKeyRow& row : kVirtualKeys) {
        std::size_t length = std::strlen(row.name);
        if (token.size() < length || !SameText(token.c_str(), row.name, length)) continue;
        // The name must be followed by a dot or the end of the text; otherwise "VK_F12" would stop
        // at the row VK_F1.
        if (token.size() > length && token[length] != '.') continue;
        request = RequestBits(token.c_str() + length);
        return &row;
    }
    return nullptr;
}

const VirtualKeyRow* FindVirtualKeyValue(uint32_t value)
{
    for (const VirtualKeyRow& row : kVirtualKeys)
        if (row.kind == 1 && row.value == value) return &row;
    // Null tells the listing to print the number instead, as for 0x38.
    return nullptr;
}

// Reads like the C library's strtoul with base 0, but fixed to 32 bits: "0x41" gives 65, "010"
// gives 8, "12.P" gives 12 with end at the dot.
uint32_t ReadNumber(const char* text, const char** end)
{
    const char* p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    int base = 10;
    // A hex digit must follow the x. Otherwise "0x" is read as the octal number 0, with end at the
    // x.
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && DigitValue(p[2]) < 16) {
        base = 16;
        p += 2;
    } else if (p[0] == '0') {
        // The leading 0 is not skipped, so a lone "0" still counts as having a digit.
        base = 8;
    }
    const char* digits = p;
    uint64_t value = 0;
    bool overflow = false;
    while (DigitValue(*p) < base) {
        value = value * base + DigitValue(*p);
        // Holding the value at the 32-bit maximum keeps the next multiplication well within 64
        // bits. The loop runs on through the remaining digits, so that end still lands behind the
        // number.
        if (value > 0xFFFFFFFFu) overflow = true, value = 0xFFFFFFFFu;
        ++p;
    }
    if (p == digits) {
        // Points to the original start, before any blanks or sign, which is how a caller
        // recognises that no number was there.
        if (end) *end = text;
        return 0;
    }
    if (end) *end = p;
    // The sign does not matter after an overflow; callers reject the result through their range
    // checks.
    if (overflow) return 0xFFFFFFFFu;
    uint32_t result = static_cast<uint32_t>(value);
    // Negation wraps modulo 2^32, so "-1" becomes 0xFFFFFFFF and looks the same as an overflow.
    return negative ? 0u - result : result;
}

}
