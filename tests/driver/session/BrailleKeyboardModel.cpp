/*
 * Keeps one table of chords and derives from it both the definition text for the driver and the
 * keyboard hook lines a test expects. A row's action text and its list of key events must describe
 * the same thing, since nothing here compares them; a new chord needs both.
 */
#include "BrailleKeyboardModel.h"

#include <cstdio>

namespace {

struct Definition {
    std::set<int> chord;
    const char* actions;                         // as written in the file
    std::vector<std::pair<bool, unsigned>> keys; // (down, virtual key) in order
};

const std::vector<Definition>& Definitions()
{
    // Chord 4 only presses 0x11 and chord 5 only releases it, so a key can stay down from one
    // chord to the next. Chord 4 with 6 does both around its own key.
    static const std::vector<Definition> kDefinitions = {
        {{1}, "VK_A", {{true, 0x41}, {false, 0x41}}},
        {{2}, "VK_B", {{true, 0x42}, {false, 0x42}}},
        {{1, 2}, "VK_C", {{true, 0x43}, {false, 0x43}}},
        {{3}, "VK_D,VK_E", {{true, 0x44}, {false, 0x44}, {true, 0x45}, {false, 0x45}}},
        {{4}, "VK_CONTROL.P", {{true, 0x11}}},
        {{5}, "VK_CONTROL.R", {{false, 0x11}}},
        {{4, 6}, "VK_CONTROL.P,VK_F,VK_CONTROL.R", {{true, 0x11}, {true, 0x46}, {false, 0x46}, {false, 0x11}}},
        {{6}, "VK_F", {{true, 0x46}, {false, 0x46}}},
    };
    return kDefinitions;
}

std::string ChordText(const std::set<int>& chord)
{
    std::string text;
    // A set is walked in ascending order, so the text does not depend on the order of pressing:
    // keys 6 and 4 give "B4&B6".
    for (int b : chord) text += (text.empty() ? "B" : "&B") + std::to_string(b);
    return text;
}

} // namespace

std::string BrailleKeyboardModel::DefinitionFile()
{
    std::string file = "[VkeyMapping]\r\n";
    for (int k = 1; k <= 8; ++k) file += std::to_string(k) + "=B" + std::to_string(k) + "\r\n";
    file += "[KeyDefine.global]\r\n";
    for (const Definition& d : Definitions()) file += ChordText(d.chord) + "=" + d.actions + "\r\n";
    return file;
}

std::vector<std::string> BrailleKeyboardModel::Typed(const std::set<int>& chord)
{
    std::vector<std::string> lines;
    for (const Definition& d : Definitions()) {
        // The whole chord has to match: keys 1 and 2 together give the lines of 0x43, not those of
        // 0x41 and 0x42.
        if (d.chord != chord) continue;
        for (const auto& key : d.keys) {
            char line[40];
            std::snprintf(line, sizeof line, "KEY %s 0x%02X injected", key.first ? "down" : "up", key.second);
            lines.push_back(line);
        }
    }
    return lines;
}

std::set<unsigned> BrailleKeyboardModel::Keys()
{
    std::set<unsigned> keys;
    for (const Definition& d : Definitions())
        for (const auto& key : d.keys) keys.insert(key.second);
    return keys;
}

bool BrailleKeyboardModel::Types(unsigned vk)
{
    return Keys().count(vk) != 0;
}
