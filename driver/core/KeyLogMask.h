#pragma once
// The braille keys that reach the key table (the screen reader types with them) are left out
// of the diagnostic log as their bytes are left out of the byte log: "JFW Key -- pressed", and
// "--" for their code bytes in the chord's code word. The display's own keys and the routing
// keys stay readable; with "BrlDrvByteLog=2" (every byte) nothing is left out.

#include <bitset>
#include <cstdint>
#include <string>

class KeyLogMask {
public:
    // A key-table index (0..255) to leave out.
    void Hide(int key);
    // Whether the log leaves the key out now.
    bool Hides(int key) const;
    // The code word (without bit 31) as "%x", the bytes of hidden keys written as "--".
    std::string CodeText(uint32_t code) const;
    // "JFW Key %u pressed\r\n" or "... released\r\n", the key as "--" when hidden.
    std::string KeyLine(int key, bool released) const;

private:
    std::bitset<256> hidden;
};
