#pragma once
// What the braille keyboard needs of the system's keyboard: the layout's key for a
// character, ANSI conversions, and the injection of keystrokes.

#include <cstdint>
#include <string>
#include <vector>

// One keystroke to inject: a key press or release, or a character typed as itself.
struct KeyRecord {
    uint16_t vk = 0;
    bool release = false;
    bool unicode = false;  // `character` typed without a key of the layout
    uint16_t character = 0;

    bool operator==(const KeyRecord& o) const
    {
        return vk == o.vk && release == o.release && unicode == o.unicode && character == o.character;
    }
};

class KeyboardSystem {
public:
    virtual ~KeyboardSystem() = default;

    // The key scan of a character in a layout: low 8 bits the virtual key, high 8 bits the
    // shift state (bit 0 Shift, bit 1 Control, bit 2 Alt); 0xFFFF when no key produces it.
    // Outside the NT family only the character's low 8 bits count.
    virtual uint16_t ScanCharacter(uint16_t character, uintptr_t layout, bool isNt) = 0;
    // A character in the ANSI code page's multibyte text.
    virtual std::string ToAnsi(uint16_t character) = 0;
    // ANSI code page text as UTF-16.
    virtual std::u16string FromAnsi(const std::string& text) = 0;
    // Injects the records as one uninterrupted sequence; the number accepted.
    virtual int SendKeys(const std::vector<KeyRecord>& records) = 0;
};
