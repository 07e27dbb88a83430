#include "KeyLogMask.h"

#include <cstdio>

#include "ByteLog.h"

void KeyLogMask::Hide(int key)
{
    if (key >= 0 && key < static_cast<int>(hidden.size())) hidden.set(static_cast<std::size_t>(key));
}

bool KeyLogMask::Hides(int key) const
{
    return ByteLogMode != 2 && key >= 0 && key < static_cast<int>(hidden.size()) &&
           hidden.test(static_cast<std::size_t>(key));
}

std::string KeyLogMask::CodeText(uint32_t code) const
{
    char text[16];
    std::snprintf(text, sizeof text, "%x", code);
    std::string shown = text;
    // Byte i from the right is digits [size - 2i - 2, size - 2i); a hidden key's byte is at
    // least 0x10 here (the code bytes of ordinary keys are their indexes), so it has both digits.
    for (std::size_t i = 0; i < 4; ++i) {
        const unsigned byte = (code >> (8 * i)) & 0xFF;
        if (byte == 0 || byte > 128 || !Hides(static_cast<int>(byte))) continue;
        if (shown.size() < 2 * i + 2) continue;
        shown.replace(shown.size() - 2 * i - 2, 2, "--");
    }
    return shown;
}

std::string KeyLogMask::KeyLine(int key, bool released) const
{
    char line[100];
    const char* state = released ? "released" : "pressed";
    if (Hides(key))
        std::snprintf(line, sizeof line, "JFW Key -- %s\r\n", state);
    else
        std::snprintf(line, sizeof line, "JFW Key %u %s\r\n", static_cast<unsigned>(key), state);
    return line;
}
