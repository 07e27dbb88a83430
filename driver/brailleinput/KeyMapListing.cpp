/*
 * Renders the loaded key definitions as a text listing. Build writes a header and lets ListFrom
 * walk the combinations of braille keys; ListChord gives a block for those in the chord table,
 * with one ActionLine per action. Characters are looked up through the same ScanCharacter that
 * typing uses, so the listing shows the layout in force and needs the keyboard still attached.
 * Text stays UTF-16 until AppendBytes turns it into bytes at the end.
 */
#include "KeyMapListing.h"

#include <cstdio>

#include "CBralInputKeys.h"
#include "KeyNames.h"

namespace KeyMapListing {
namespace {

// Widens byte by byte, which is right for ASCII only; Build sends the table name through FromAnsi
// instead when it has a keyboard.
std::u16string Ascii(const std::string& text) { return std::u16string(text.begin(), text.end()); }

std::u16string Hex(unsigned value)
{
    char digits[16];
    std::snprintf(digits, sizeof digits, "%x", value);
    return Ascii(digits);
}

const std::u16string kLineEnd = u"\r\n";

// The name of a virtual key, or its number where no row has it.
std::u16string KeyName(unsigned value)
{
    // The search goes by value, so a key defined as VK_GR_CIRCUMFLEX is listed as VK_OEM_5, the
    // first row with 0xDC.
    if (const KeyNames::VirtualKeyRow* row = KeyNames::FindVirtualKeyValue(value)) return Ascii(row->name);
    return u"VirtualKey 0x0" + Hex(value);
}

std::u16string ActionLine(const CBralInputKeys& keys, const CBralInputKeys::KeyAction& action)
{
    if (!action.character) {
        std::u16string line = u"VirtualKey ";
        if (action.request & KeyNames::kMake) line += u"MAKE ";
        if (action.request & KeyNames::kBreak) line += u"BREAK ";
        return line + KeyName(action.value);
    }
    std::u16string character = u"UC_0x0" + Hex(action.value) + u" (" + std::u16string(1, char16_t(action.value)) + u")";
    uint16_t scan = keys.ScanCharacter(action.value);
    // Typed all the same, without a key of the layout.
    if ((scan & 0xFF) == 0xFF && keys.UnicodeFallback()) return u"Unicode " + character + u" typed as Unicode input";
    // Reached with the fallback off, when BuildRecords leaves the character out.
    if (scan == 0xFFFF) return u"!!!!! Unicode " + character + u" not printable in this keyboard layout !!!!!";
    std::u16string line = u"Unicode " + character + u" maps to ";
    // These are the state bits by which BuildRecords presses modifiers: 0x0141 is listed as "SHIFT
    // VK_A".
    if (scan & 0x100) line += u"SHIFT ";
    if (scan & 0x200) line += u"CONTROL ";
    if (scan & 0x400) line += u"ALT ";
    return line + KeyName(scan & 0xFF);
}

// Depth-first over rising key positions, chords of one to nine keys.
void ListFrom(const CBralInputKeys& keys, uint32_t chord, int first, int size, std::u16string& out)
{
    // Going on from i + 1 visits each combination once, a chord before its extensions: B1, B1&B2,
    // B1&B2&B3. Ten keys make 1022 lookups.
    for (int i = first; i < KeyNames::kBrailleKeyCount; ++i) {
        uint32_t next = chord | (1u << i);
        if (size + 1 > 9) return;
        out += ListChord(keys, next);
        ListFrom(keys, next, i + 1, size + 1, out);
    }
}

void AppendBytes(std::string& bytes, const std::u16string& text)
{
    for (char16_t c : text) {
        // Low byte first whatever the host's byte order, so the mark 0xFEFF comes out as FF FE.
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
}

}

std::u16string ListChord(const CBralInputKeys& keys, uint32_t chord)
{
    auto found = keys.ChordTable().find(chord);
    // An empty text lets ListFrom append the result without a test.
    if (found == keys.ChordTable().end()) return u"";
    std::u16string block = u"[ ";
    bool first = true;
    for (int i = 0; i < KeyNames::kBrailleKeyCount; ++i) {
        // Bit i stands for the key at position i, so chord 0x003 is headed "[ B1&B2]".
        if (!(chord & (1u << i))) continue;
        if (!first) block += u"&";
        first = false;
        block += Ascii(KeyNames::BrailleKeyName(i));
    }
    block += u"]" + kLineEnd;
    const CBralInputKeys::ActionList& list = found->second;
    for (uint32_t i = 0; i < list.count && i < CBralInputKeys::kMaxActions; ++i)
        block += ActionLine(keys, list.actions[i]) + kLineEnd;
    block += u"<------------------------------>" + kLineEnd + kLineEnd;
    return block;
}

std::string Build(const CBralInputKeys& keys, const ListingTime& time)
{
    const std::u16string separator = std::u16string(80, u'=') + kLineEnd;
    char line[200];
    std::snprintf(line, sizeof line, "BrailleKeyMapping created on %d.%d.%d at %d:%d:%d", time.day, time.month,
                  time.year, time.hour, time.minute, time.second);
    std::u16string header = Ascii(line) + kLineEnd;
    std::u16string language = keys.Keyboard() ? keys.Keyboard()->FromAnsi(keys.TableName()) : Ascii(keys.TableName());
    header += u"Local table Language : " + language + kLineEnd;
    uintptr_t layout = keys.KeyboardLayout();
    // The low and the high word of the layout are shown apart; 0x407 prints as 0x0407.
    header += u"Active Keyboard-Layout : LangId = 0x0" + Hex(static_cast<unsigned>(layout & 0xFFFF)) +
              u" PhysDevHandle = 0x0" + Hex(static_cast<unsigned>((layout >> 16) & 0xFFFF)) + kLineEnd;
    header += u"AutoDetectLanguage : " + Ascii(std::to_string(keys.AutoDetect())) + kLineEnd;

    // The byte-order mark has to be the first unit of the text.
    std::u16string text = u"\xFEFF" + separator + header + separator;
    ListFrom(keys, 0, 0, 0, text);
    std::string bytes;
    AppendBytes(bytes, text);
    return bytes;
}

}
