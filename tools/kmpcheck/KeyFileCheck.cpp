/*
 * Looks through a loaded key file for entries that the loader accepts but that have no effect, or
 * another one than written, and reports them as warnings. Run calls the checks in a fixed order
 * over three views of the file: the raw text with its blocks and lines, the sections as the
 * profile reader returns them, and the keys as loaded. Two records pass between the checks: the
 * missing tables already reported, which keep the last check from repeating one, and the first
 * definition of each chord, which lets a later duplicate name its line.
 */
#include "KeyFileCheck.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>

#include "KeyNames.h"
#include "ProfileSection.h"

namespace {

// The loader's hint for a chord defined twice.
const char kDefinedBefore[] = "chord defined before";

// Stands for "no such key" in a [Main] read; no file holds it.
const char kAbsent[] = "\x01";

// CheckMain uses this list twice, to recognise a key and to read its value. The warning for an
// unknown key spells the names out again, so a key added here has to be added to that text too.
const char* const kMainKeys[] = {"AutoDetectLanguage", "DefaultLanguage", "PrintKeyTable", "UnicodeFallback"};

// Names people write for keys that Windows names otherwise.
const std::map<std::string, std::string> kOtherNames = {
    {"ENTER", "VK_RETURN"},
    {"ESC", "VK_ESCAPE"},
    {"CTRL", "VK_CONTROL"},
    {"LCTRL", "VK_LCONTROL"},
    {"RCTRL", "VK_RCONTROL"},
    {"ALT", "VK_MENU"},
    {"LALT", "VK_LMENU"},
    {"RALT", "VK_RMENU"},
    {"ALTGR", "VK_RMENU"},
    {"DEL", "VK_DELETE"},
    {"INS", "VK_INSERT"},
    {"PGUP", "VK_PRIOR"},
    {"PAGEUP", "VK_PRIOR"},
    {"PGDN", "VK_NEXT"},
    {"PAGEDOWN", "VK_NEXT"},
    {"BACKSPACE", "VK_BACK"},
    {"BKSP", "VK_BACK"},
    {"WIN", "VK_LWIN"},
    {"WINDOWS", "VK_LWIN"},
    {"CAPSLOCK", "VK_CAPITAL"},
    {"CAPS", "VK_CAPITAL"},
    {"SCROLLLOCK", "VK_SCROLL"},
    {"PRINTSCREEN", "VK_SNAPSHOT"},
    {"PRTSC", "VK_SNAPSHOT"},
    {"BREAK", "VK_PAUSE"},
    {"CONTEXT", "VK_APPS"},
    {"8", "0x38"},
};

// Only a to z change, so bytes above 0x7F, such as those of a UTF-8 character, reach
// LiteralCharacter as they were.
std::string Upper(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// Edit distance: the fewest single-character insertions, deletions and replacements that turn a
// into b. One row of the table is kept and overwritten for each character of a. VK_RETRN and
// VK_RETURN are 1 apart, for the missing U.
std::size_t Distance(const std::string& a, const std::string& b)
{
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            // row[j] still holds the value of the previous row here; it is saved because the next
            // column needs it as its diagonal once row[j] is overwritten.
            std::size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

std::string Hex(uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(value));
    return text;
}

// Joins the names of the set bits with &, lowest position first, whatever order the file wrote
// them in. No bits give an empty text.
std::string ChordText(uint32_t bits)
{
    std::string names;
    for (int position = 0; position < KeyNames::kBrailleKeyCount; ++position)
        if (bits & (1u << position))
            names += (names.empty() ? "" : "&") + std::string(KeyNames::BrailleKeyName(position));
    return names;
}

bool HasDigits(const std::string& text)
{
    const char* end;
    // A pointer still at the start means no number was read. This tells a written 0 from a word,
    // which both read as 0.
    KeyNames::ReadNumber(text.c_str(), &end);
    return end != text.c_str();
}

} // namespace

uint32_t KeyFileCheck::LiteralCharacter(const std::string& token)
{
    if (token.size() == 1) {
        const unsigned char c = static_cast<unsigned char>(token[0]);
        // Letters and digits are key names' beginnings; their suggestions name the keys.
        if (c < 0x80) return std::isalnum(c) || c == '_' || c <= ' ' ? 0 : c;
        return KeyFileText::Windows1252(c);
    }
    // One character in UTF-8.
    const unsigned char lead = static_cast<unsigned char>(token[0]);
    // The lead byte gives the length; 0xC2 is the lowest valid one, as 0xC0 and 0xC1 could only
    // encode ASCII the long way. A token of any other length is more or less than one character.
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
    if (length == 0 || token.size() != length) return 0;
    // Keeps the payload bits of the lead byte; the loop then adds six from each further one. For
    // ä, the bytes C3 A4: 0xC3 & 0x1F is 3, and 3 << 6 | 0x24 is 0xE4.
    uint32_t value = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        const unsigned char next = static_cast<unsigned char>(token[i]);
        if ((next & 0xC0) != 0x80) return 0;
        value = value << 6 | (next & 0x3F);
    }
    // UC_ takes characters below 0xFFFF only.
    return value >= 0x80 && value < 0xFFFF ? value : 0;
}

KeyFileCheck::KeyFileCheck(const KeyFileText& text, DefinitionFile& file, const CBralInputKeys& keys,
                           CheckReport& report, const ModelInfo* model)
    : text(text), file(file), keys(keys), report(report), model(model)
{
}

std::vector<std::string> KeyFileCheck::Suggestions(const std::string& token)
{
    // The token is brought to the form of the keys in kOtherNames: vk_enter.p becomes VK_ENTER.P,
    // loses everything from the dot, then its VK_, and ENTER finds VK_RETURN. VK_8 ends as 8 and
    // gives 0x38.
    std::string word = Upper(token);
    std::size_t dot = word.find('.');
    if (dot != std::string::npos) word.erase(dot);
    const std::string bare = word.rfind("VK_", 0) == 0 ? word.substr(3) : word;
    std::vector<std::string> names;
    // A name from elsewhere says exactly which key is meant.
    auto other = kOtherNames.find(bare);
    if (other != kOtherNames.end()) return {other->second};
    // Near misses of a name, with or without its "VK_".
    std::vector<std::pair<std::size_t, std::string>> near;
    for (int i = 0; i < KeyNames::VirtualKeyRowCount(); ++i) {
        const std::string name = KeyNames::VirtualKeyRows()[i].name;
        std::size_t d = Distance("VK_" + bare, name);
        // The second limit is for short names: one of four or five characters allows a distance of
        // 1 only, since 4 / 2 and 5 / 2 are both 2. From six characters on the limit of 2 applies.
        if (d <= 2 && d < name.size() / 2 && std::find(names.begin(), names.end(), name) == names.end())
            near.emplace_back(d, name);
    }
    std::stable_sort(near.begin(), near.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& candidate : near) {
        if (names.size() >= 3) break;
        names.push_back(candidate.second);
    }
    return names;
}

int KeyFileCheck::LastDeviceKey() const
{
    // Without a model the widest range counts, so no key is called unused that some display may
    // send.
    if (!model) return 16;
    switch (model->inputKeys) {
    case InputKeyRange::Keys1To16:
        return 16;
    case InputKeyRange::Keys1To10:
        return 10;
    case InputKeyRange::None:
        // Below FirstDeviceKey, so the loops over device keys do not run at all.
        return 0;
    }
    return 16;
}

std::string KeyFileCheck::TableSection(const std::string& table) const
{
    return table.empty() ? "KeyDefine" : "KeyDefine." + table;
}

void KeyFileCheck::MissingTable(int line, const std::string& section, const std::string& table, const std::string& why)
{
    const std::string wanted = TableSection(table);
    // Recorded folded, because CheckChosenTable looks the section up folded and stays silent when
    // it is here.
    missingReported.insert(KeyFileText::Fold(wanted));
    report.Warning(line, section,
                   why + " \"" + table + "\" has no section [" + wanted + "]: only [KeyDefine.global] types");
}

void KeyFileCheck::Run()
{
    if (model && !model->brailleKeyboard)
        report.Warning(0, "", std::string(model->name) + " has no braille keyboard and does not read this file");
    // Order matters in two places. CheckMain and CheckLanguages must come before CheckChosenTable,
    // which skips the tables they reported. The global definitions must come before the chosen
    // table's, so that a chord in both counts as first defined in [KeyDefine.global].
    CheckBlocks();
    CheckMain();
    CheckLanguages();
    CheckMapping();
    CheckDefinitions("KeyDefine.global");
    CheckDefinitions(TableSection(keys.TableName()));
    CheckChosenTable();
}

// A section the drivers read: [Main], [Languages], [VkeyMapping] or a [KeyDefine...] table.
bool KeyFileCheck::IsReadSection(const std::string& name)
{
    const std::string folded = KeyFileText::Fold(name);
    return folded == "main" || folded == "languages" || folded == "vkeymapping" || folded == "keydefine" ||
           folded.rfind("keydefine.", 0) == 0;
}

std::string KeyFileCheck::NearestSection(const std::string& name) const
{
    std::vector<std::string> candidates{"Main", "Languages", "VkeyMapping", "KeyDefine.global"};
    std::vector<std::string> tables{keys.TableName()};
    for (const ProfileEntry& entry : ProfileSection::Split(file.ReadSection("Languages")))
        tables.push_back(ProfileSection::TrimSpacesThenTabs(entry.value));
    for (const std::string& table : tables)
        if (!table.empty()) candidates.push_back("KeyDefine." + table);
    const std::string folded = KeyFileText::Fold(name);
    std::string best;
    std::size_t bestDistance = SIZE_MAX;
    for (const std::string& candidate : candidates) {
        const std::string other = KeyFileText::Fold(candidate);
        std::size_t d = Distance(folded, other);
        // A name cut short ([VKeyMap]) is as near as a typing slip.
        const std::size_t shorter = std::min(folded.size(), other.size());
        if (shorter >= 4 && (other.rfind(folded, 0) == 0 || folded.rfind(other, 0) == 0)) d = std::min<std::size_t>(d, 1);
        if (d < bestDistance) {
            bestDistance = d;
            best = candidate;
        }
    }
    // "KeyDefine_us", "KeyDefine-us": a table with the wrong separator.
    if (bestDistance > 2 && folded.size() > 10 && folded.rfind("keydefine", 0) == 0)
        return "KeyDefine." + name.substr(10);
    // Beyond two edits there is no guess, and CheckBlocks says that the entries are ignored.
    // [VKeyMap] is four letters short of [VkeyMapping] but was lowered to 1 above, so it passes.
    return bestDistance <= 2 ? best : "";
}

void KeyFileCheck::CheckBlocks()
{
    for (const KeyFileText::Block& block : text.Blocks()) {
        if (block.headerLine == 0) continue;
        if (!IsReadSection(block.name)) {
            const std::string nearest = NearestSection(block.name);
            report.Warning(block.headerLine, block.name,
                           "no driver reads a section of this name" +
                               (nearest.empty() ? std::string(": its entries are ignored")
                                                : "; did you mean [" + nearest + "]?"));
            continue;
        }
        const KeyFileText::Block* first = text.First(block.name);
        // Compared by address: both blocks have the same folded name, and only their place in the
        // text tells them apart.
        if (first == &block) continue;
        report.Warning(
            block.headerLine, block.name,
            "a second block of this section: only the first, at line " + std::to_string(first->headerLine) +
                ", is read; the " + std::to_string(block.lines.size()) +
                (block.lines.size() == 1 ? " entry of this one is ignored" : " entries of this one are ignored"));
    }
}

void KeyFileCheck::CheckMain()
{
    if (const KeyFileText::Block* main = text.First("Main")) {
        for (const KeyFileText::Line& line : main->lines) {
            std::size_t equals = line.text.find('=');
            std::string key = ProfileSection::TrimSpacesThenTabs(line.text.substr(0, equals));
            bool known = std::any_of(std::begin(kMainKeys), std::end(kMainKeys), [&](const char* name) {
                return KeyFileText::Fold(name) == KeyFileText::Fold(key);
            });
            if (!known)
                report.Warning(
                    line.number, "Main",
                    "unknown key " + key +
                        ": the drivers read AutoDetectLanguage, DefaultLanguage, PrintKeyTable and UnicodeFallback");
        }
    }
    bool defaultCommented = false;
    for (const char* key : kMainKeys) {
        // The default tells an absent key from one with an empty value; for DefaultLanguage the
        // empty value is a table name too, that of plain [KeyDefine].
        std::string value = file.ReadString("Main", key, kAbsent);
        if (value == kAbsent || value.find(';') == std::string::npos) continue;
        const bool name = std::strcmp(key, "DefaultLanguage") == 0;
        defaultCommented |= name;
        // The table of that name is missing too; this says why.
        if (name) missingReported.insert(KeyFileText::Fold(TableSection(value)));
        report.Warning(
            text.KeyLine("Main", key), "Main",
            std::string("the comment after ") + key + " is part of its value" +
                (name ? ": the table's name reads \"" + value + "\"" : " (only the number before it is read)") +
                "; put comments on lines of their own");
    }
    std::string table = file.ReadString("Main", "DefaultLanguage", kAbsent);
    if (table != kAbsent && !defaultCommented && !HasSection(TableSection(table)))
        MissingTable(text.KeyLine("Main", "DefaultLanguage"), "Main", table, "the default table");
}

void KeyFileCheck::CheckLanguages()
{
    std::string section = file.ReadSection("Languages");
    std::vector<ProfileEntry> entries = ProfileSection::Split(section);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // EntryLine counts entries as the profile reader returns them, so i must index the
        // unfiltered list; dropping entries before counting would shift the lines.
        const int line = report.EntryLine("Languages", static_cast<int>(i));
        if (!HasDigits(entries[i].key)) {
            report.Warning(line, "Languages", "language id [" + entries[i].key + "] is no number and reads as 0");
            continue;
        }
        if (KeyNames::ReadNumber(entries[i].key.c_str()) == 0xFFFFFFFFu) continue;
        const std::string table = ProfileSection::TrimSpacesThenTabs(entries[i].value);
        if (!HasSection(TableSection(table)))
            MissingTable(line, "Languages", table, "the table of layout " + entries[i].key);
    }
}

void KeyFileCheck::CheckMapping()
{
    std::string section = file.ReadSection("VkeyMapping");
    std::vector<ProfileEntry> entries = ProfileSection::Split(section);
    bool mapped = false;
    // Only device keys the display can send count; a mapping of key 12 does not help a display
    // that sends 1 to 10.
    for (int key = FirstDeviceKey(); key <= LastDeviceKey(); ++key) mapped |= keys.KeyBits(key) != 0;
    if (!mapped && (!model || model->brailleKeyboard) && !keys.ChordTable().empty())
        report.Warning(text.First("VkeyMapping") ? text.First("VkeyMapping")->headerLine : 0, "VkeyMapping",
                       "no display key is a braille key, so no chord can be typed");
    const std::string sends =
        model ? std::string(model->name) + "'s display sends braille keys 1 to " + std::to_string(LastDeviceKey())
              : "the displays send braille keys 1 to 16";
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const ProfileEntry& entry = entries[i];
        const int line = report.EntryLine("VkeyMapping", static_cast<int>(i));
        if (!HasDigits(entry.key)) {
            report.Warning(line, "VkeyMapping",
                           "device key [" + entry.key + "] is no number and reads as 0, which no display sends");
            continue;
        }
        uint32_t number = KeyNames::ReadNumber(entry.key.c_str());
        // Tested while still unsigned: past this point the number fits an int, so the casts below
        // cannot turn a large one negative.
        if (number > 254) {
            report.Warning(line, "VkeyMapping", "device key " + entry.key + " is above 254; the entry is ignored");
            continue;
        }
        if (model && !model->brailleKeyboard) continue;
        if (static_cast<int>(number) < FirstDeviceKey() || static_cast<int>(number) > LastDeviceKey())
            report.Warning(line, "VkeyMapping", "device key " + entry.key + " is never used: " + sends);
        // Two results are suspicious: no bits, and B0 for a text that is neither b0 nor a number,
        // because an unknown name can also read as B0.
        uint32_t bits = KeyNames::KeyNameToBits(entry.value);
        if (bits == 0)
            report.Warning(line, "VkeyMapping",
                           "[" + entry.value + "] names no braille key: device key " + entry.key +
                               " stays a key of the screen reader");
        else if (bits == KeyNames::kB0 && !HasDigits(entry.value) && KeyFileText::Fold(entry.value) != "b0")
            report.Warning(line, "VkeyMapping", "[" + entry.value + "] is no braille key name and reads as B0");
    }
}

void KeyFileCheck::CheckDefinitions(const std::string& section)
{
    std::string read = file.ReadSection(section.c_str());
    std::vector<ProfileEntry> entries = ProfileSection::Split(read);
    const bool keyboard = !model || model->brailleKeyboard;
    // Braille keys some display key is mapped to.
    uint32_t reachable = 0;
    // Bits set here are braille keys that at least one display key gives. With reachable 0x03 a
    // chord 0x05 leaves 0x05 & ~0x03 = 0x04, the key that the warning below names.
    for (int key = FirstDeviceKey(); key <= LastDeviceKey(); ++key) reachable |= keys.KeyBits(key);
    // Without any mapped key one warning says it all (the mapping's own check), not one per chord.
    const bool judgeChords = keyboard && reachable != 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const int line = report.EntryLine(section, static_cast<int>(i));
        std::vector<std::string> keyTokens =
            CBralInputKeys::Tokens(Upper(entries[i].key), CBralInputKeys::kKeySeparators);
        std::vector<std::string> actionTokens =
            CBralInputKeys::Tokens(Upper(entries[i].value), CBralInputKeys::kActionSeparators);
        if (keyTokens.empty() || actionTokens.empty()) continue; // the loader reported it
        uint32_t chord = 0;
        // The bits are joined with OR, so key order and repeats make no difference: two entries
        // with the same keys in another order are one chord.
        for (const std::string& token : keyTokens) chord |= KeyNames::KeyNameToBits(token);
        if (chord == 0) continue;
        // The loader says a chord was defined before; where, only the file tells.
        auto first = firstDefinition.emplace(chord, std::make_pair(line, section));
        // emplace leaves an existing chord untouched, so the stored line stays that of the first
        // entry across both calls of CheckDefinitions. When that line is 0, unknown, the loader's
        // own wording stays.
        if (!first.second && first.first->second.first != 0)
            report.Amend(line, kDefinedBefore,
                         "chord " + ChordText(chord) + " defined before, at line " +
                             std::to_string(first.first->second.first) + " [" + first.first->second.second +
                             "]; this entry is ignored");
        if (judgeChords && (chord & ~reachable))
            report.Warning(line, section,
                           "chord " + ChordText(chord) + " can never be typed: no display key is " +
                               ChordText(chord & ~reachable) + " in [VkeyMapping]");
        for (const std::string& token : actionTokens) CheckAction(line, section, token);
    }
}

void KeyFileCheck::CheckAction(int line, const std::string& section, const std::string& token)
{
    // Unicode actions leave here, since the tests below judge virtual keys only.
    if (token.find("UC_") != std::string::npos) return;
    uint32_t request;
    if (const KeyNames::VirtualKeyRow* row = KeyNames::FindVirtualKeyName(token, request)) {
        const std::string suffix = token.substr(std::strlen(row->name));
        if (!suffix.empty() && suffix != ".P" && suffix != ".R")
            report.Warning(line, section,
                           "[" + token + "]: " + suffix + " is neither .P nor .R, so the key is pressed and released");
        return;
    }
    const char* end;
    uint32_t value = KeyNames::ReadNumber(token.c_str(), &end);
    // No number read: the token is empty, a single character or an unknown name, asked in that
    // order. LiteralCharacter comes before the suggestions so that ! is answered with UC_0x0021
    // and not with a near key name.
    if (end == token.c_str()) {
        if (token.empty()) {
            report.Warning(line, section, "an empty action (two separators in a row) types nothing");
            return;
        }
        const uint32_t character = LiteralCharacter(token);
        if (character) {
            char action[16];
            std::snprintf(action, sizeof action, "UC_0x%04X", static_cast<unsigned>(character));
            report.Warning(line, section,
                           "[" + token + "] is no virtual-key name and types nothing; to type the character " + token +
                               " write " + action);
            return;
        }
        std::vector<std::string> names = Suggestions(token);
        std::string hint;
        for (const std::string& name : names) hint += (hint.empty() ? "; did you mean " : " or ") + name;
        report.Warning(line, section,
                       "[" + token + "] is no virtual-key name and types nothing" + (hint.empty() ? "" : hint + "?"));
        return;
    }
    if (value >= 0xFFFF) return; // the loader reported it
    // Covers 0x100 to 0xFFFE; 0xFF itself passes.
    if (value > 0xFF)
        report.Warning(line, section,
                       "virtual key " + Hex(value) + " is above 0xFF: no key has it, so it types nothing");
    else if (value == 0)
        report.Warning(line, section, "virtual key 0 types nothing");
    // end points just behind the number, so 0x41.P leaves .P here.
    const std::string suffix = end;
    if (!suffix.empty() && suffix != ".P" && suffix != ".R")
        report.Warning(line, section,
                       "[" + token + "]: " + suffix +
                           " after the number is neither .P nor .R, so the key is pressed and released");
}

void KeyFileCheck::CheckChosenTable()
{
    const std::string section = TableSection(keys.TableName());
    if (HasSection(section) || missingReported.count(KeyFileText::Fold(section))) return;
    // A file of global definitions alone means to have no tables.
    bool tables = !keys.LanguageTable().empty();
    for (const KeyFileText::Block& block : text.Blocks()) {
        const std::string name = KeyFileText::Fold(block.name);
        tables |= name.rfind("keydefine", 0) == 0 && name != "keydefine.global";
    }
    if (!tables) return;
    // Four hex digits and the terminator need five bytes; the mask keeps the layout to its low 16
    // bits, so the text fits. A low word of 0x409 prints as 0409.
    char layout[8];
    std::snprintf(layout, sizeof layout, "%04X", static_cast<unsigned>(keys.KeyboardLayout() & 0xFFFF));
    MissingTable(0, "", keys.TableName(), std::string("for keyboard layout ") + layout + " the table");
}
