#pragma once
// The key definitions a session puts beside a driver with a braille keyboard, and what each
// chord of braille keys types, as the host's keyboard hook sees it: "KEY down 0x41 injected".
// A chord is every braille key pressed while one was held; it types when the last is let go.

#include <set>
#include <string>
#include <vector>

class BrailleKeyboardModel {
public:
    // The .kmp text: 0x33 keys 1 to 8 are braille keys B1 to B8.
    static std::string DefinitionFile();
    // The hook's lines for a chord of braille keys (numbers 1 to 8); none for a chord
    // without a definition.
    static std::vector<std::string> Typed(const std::set<int>& chord);
    // Whether a virtual key can come from these definitions at all.
    static bool Types(unsigned vk);
    // Every virtual key the definitions press.
    static std::set<unsigned> Keys();
};
