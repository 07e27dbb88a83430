/*
 * Turns chords typed on a braille display into keystrokes. LoadKeyDefinitions must run first: it
 * fills keyMap, from device key to braille key bit, and chordTable, from the OR of those bits to a
 * list of actions. OnBrailleKey then gathers bits while keys are down and, when the last one goes
 * up, looks the union up and hands the list to ExecuteActions. BuildRecords turns the list into
 * key records, and SendKeys passes them to the keyboard. Virtual keys that a chord leaves down are
 * kept in heldKeys until a later chord, a reset or a reload lets them go.
 */
#include "CBralInputKeys.h"

#include <cctype>
#include <cstdio>

#include "KeyMapListing.h"
#include "KeyNames.h"
#include "ProfileSection.h"

namespace {
constexpr uint16_t kShift = 0x10, kControl = 0x11, kMenu = 0x12;
constexpr uint16_t kNoKey = 0xFFFF;

// Changes ASCII letters only and ignores the locale, so other bytes of a file's text pass through
// as they are.
std::string Upper(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

std::string Format(const char* format, const std::string& text)
{
    // The format must hold a single %s; a result longer than 1499 characters is cut.
    char buffer[1500];
    std::snprintf(buffer, sizeof buffer, format, text.c_str());
    return buffer;
}

// A number written with a leading 0 is read as octal, which its writer rarely means.
bool LooksOctal(const std::string& text)
{
    // Skips the blanks and sign that may precede a number, then wants 0 followed by a digit: "010"
    // is flagged because it reads as 8, while "0" and "0x10" are not.
    std::size_t i = text.find_first_not_of(" \t+-");
    return i != std::string::npos && i + 1 < text.size() && text[i] == '0' && std::isdigit(static_cast<unsigned char>(text[i + 1]));
}
}

// Keys still held go up here, so the keyboard must still exist. The virtual SendKeys resolves to
// this class's own version, a derived part being gone already.
CBralInputKeys::~CBralInputKeys() { ReleaseDefinitions(); }

std::vector<std::string> CBralInputKeys::Tokens(const std::string& text, const char* separators)
{
    std::vector<std::string> tokens;
    std::size_t start = 0;
    for (;;) {
        std::size_t end = text.find_first_of(separators, start);
        if (end == std::string::npos) {
            // Only an empty piece at the very end is dropped: "B1&" gives one token, "B1&&B2"
            // gives three.
            if (start < text.size()) tokens.push_back(text.substr(start));
            break;
        }
        tokens.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    for (std::string& token : tokens) token = ProfileSection::TrimSpacesThenTabs(token);
    return tokens;
}

bool CBralInputKeys::LoadKeyDefinitions(DefinitionFile& file, KeyboardSystem& keys, DefinitionReport& out,
                                        const LoadContext& context)
{
    // Comes first because it clears report and keyboard, which are set below, and because keys
    // held under the old definitions must go up through the old keyboard.
    ReleaseDefinitions();
    report = &out;
    if (report->Active()) report->Note("Start to read Braille input keys");
    if (!file.Exists()) {
        if (report->Active()) report->Note(Format("No IniFile found(%s). Error or not using braille input?", file.Path()));
        // A failed load keeps no pointer to the caller's report, and enabled stays false.
        report = nullptr;
        return false;
    }
    // Set before any entry is parsed: parsing a character asks the keyboard for its key or its
    // ANSI bytes.
    keyboard = &keys;
    isNtPlatform = context.isNtPlatform;

    std::string languages = file.ReadSection("Languages");
    int index = 0;
    for (const ProfileEntry& entry : ProfileSection::Split(languages)) {
        report->AtEntry("Languages", index++);
        if (LooksOctal(entry.key)) report->Hint("language id " + entry.key + " is read as an octal number");
        uint32_t id = KeyNames::ReadNumber(entry.key.c_str());
        // ReadNumber gives this value for a number too large for 32 bits, and also for "-1". The
        // index has already moved on, so skipped entries still count.
        if (id == 0xFFFFFFFFu) continue;
        // The first entry for an id is kept, as emplace does not overwrite.
        languageTable.emplace(id, ProfileSection::TrimSpacesThenTabs(entry.value));
    }

    keyboardLayout = context.keyboardLayout;
    // The low word of a layout handle is its language identifier.
    uint32_t languageId = static_cast<uint32_t>(keyboardLayout & 0xFFFF);
    autoDetect = file.ReadInt("Main", "AutoDetectLanguage", 1) & 0xFF;
    tableName = file.ReadString("Main", "DefaultLanguage", "europa");
    unicodeFallback = file.ReadInt("Main", "UnicodeFallback", 0) != 0;
    if (autoDetect) {
        auto found = languageTable.find(languageId);
        // The low ten bits are the primary language, so an entry for it serves each regional
        // variant without one of its own: 0x0C07 falls back to 0x007.
        if (found == languageTable.end()) found = languageTable.find(languageId & 0x3FF);
        if (found != languageTable.end()) tableName = found->second;
    }
    if (report->Active()) {
        char line[1500];
        std::snprintf(line, sizeof line, "Using language table %s, autodetect %u, KeyLayout %x", tableName.c_str(),
                      autoDetect, static_cast<unsigned>(languageId));
        report->Note(line);
    }

    std::string mapping = file.ReadSection("VkeyMapping");
    index = 0;
    for (const ProfileEntry& entry : ProfileSection::Split(mapping)) {
        report->AtEntry("VkeyMapping", index++);
        if (LooksOctal(entry.key)) report->Hint("device key " + entry.key + " is read as an octal number");
        uint32_t key = KeyNames::ReadNumber(entry.key.c_str());
        // Valid indices are 0 to 254. Unlike languages and chords, a later entry for the same key
        // replaces the earlier one.
        if (key < kKeyMapSize) keyMap[key] = KeyNames::KeyNameToBits(entry.value);
    }

    // The global section is read first, and since the first definition of a chord wins, a
    // localized section can add chords but not redefine global ones. An empty table name selects
    // the plain "KeyDefine" section.
    const std::string global = "KeyDefine.global";
    const std::string local = tableName.empty() ? "KeyDefine" : "KeyDefine." + tableName;
    for (const std::string* section : {&global, &local}) {
        if (report->Active())
            report->Note(Format(section == &global ? "Loading global keydefine section %s"
                                                   : "Loading localized keydefine section %s",
                                *section));
        std::string text = file.ReadSection(section->c_str());
        index = 0;
        for (const ProfileEntry& entry : ProfileSection::Split(text)) {
            report->AtEntry(*section, index++);
            ParseDefinitionLine(entry.key, entry.value);
        }
    }
    // Set only once the tables are filled; until then OnBrailleKey declines each key.
    enabled = true;
    // The listing is built from the finished tables, so it has to follow the parsing.
    if (context.readsPrintKeyTable && file.ReadInt("Main", "PrintKeyTable", 0) != 0)
        file.WriteListing(KeyMapListing::Build(*this, file.LocalTime()));
    return true;
}

void CBralInputKeys::Report(DefinitionReport::Kind kind, const std::string& message)
{
    // The key and action texts come from the latest ParseDefinitionLine call, which stores them
    // before it checks anything.
    if (report && report->Active()) report->Problem(kind, message, currentKeys, currentActions);
}

bool CBralInputKeys::CheckActionCount(const ActionList& list)
{
    // Asks for room for one more action, so it must pass before each Append, which does not test
    // the bound itself. With 19 actions it agrees, with 20 it reports and refuses.
    if (list.count < kMaxActions) return true;
    Report(DefinitionReport::Kind::Error, "To many items in keyaction list");
    return false;
}

bool CBralInputKeys::CheckCharacter(uint16_t character)
{
    // Only warns: the character stays in the list, and BuildRecords decides at typing time whether
    // it goes out as Unicode input or is left out.
    if (ScanCharacter(character) == kNoKey && report && report->Active()) {
        char message[100];
        std::snprintf(message, sizeof message, "System can not print unicode %x in this keyboard layout", character);
        Report(DefinitionReport::Kind::Warning, message);
    }
    return true;
}

void CBralInputKeys::Append(ActionList& list, bool character, uint16_t value, uint32_t request)
{
    // A character carries no request, because BuildRecords makes both its press and its release.
    list.actions[list.count++] = {character, value, character ? 0 : request};
}

void CBralInputKeys::ParseDefinitionLine(const std::string& keyText, const std::string& actionText)
{
    // Upper case lets the search for "UC_" and the comparison with "B0" below ignore the file's
    // spelling; ReadNumber accepts the resulting "0X" prefix.
    currentKeys = Upper(keyText);
    currentActions = Upper(actionText);
    std::vector<std::string> keyTokens = Tokens(currentKeys, kKeySeparators);
    std::vector<std::string> actionTokens = Tokens(currentActions, kActionSeparators);
    // Only an empty text gives no tokens; a lone separator gives one empty token.
    if (keyTokens.empty() || actionTokens.empty()) {
        if (report && report->Active())
            report->InvalidEntry(static_cast<unsigned>(keyTokens.size()), static_cast<unsigned>(actionTokens.size()),
                                 currentKeys, currentActions);
        return;
    }
    // The bits are ORed, so order and repeats do not matter: "B1&B2" and "B2&B1" both give 0x001 |
    // 0x002 = 0x003.
    uint32_t chord = 0;
    for (const std::string& token : keyTokens) {
        uint32_t bits = KeyNames::KeyNameToBits(token);
        if (report && bits == KeyNames::kB0 && token != "B0") {
            const char* end;
            KeyNames::ReadNumber(token.c_str(), &end);
            // An end equal to the start means that no digit was read, which tells stray text from
            // a real 0 or 10, the numbers of B0.
            if (end == token.c_str()) report->Hint("key text [" + token + "] is no key name and reads as B0");
        }
        if (report && LooksOctal(token)) report->Hint("key " + token + " is read as an octal number");
        chord |= bits;
    }
    // Happens when each key reads as a number above 10, the only input that yields no bits.
    if (chord == 0) {
        Report(DefinitionReport::Kind::Error, "Key bitmap is empty");
        return;
    }
    ActionList list;
    for (const std::string& token : actionTokens) {
        std::size_t uc = token.find("UC_");
        if (uc != std::string::npos) {
            if (report && LooksOctal(token.substr(uc + 3)))
                report->Hint("character " + token + " is read as an octal number");
            uint32_t value = KeyNames::ReadNumber(token.c_str() + uc + 3);
            // Values are stored in 16 bits, with 0xFFFF itself excluded. A bad element is skipped,
            // and the rest of the line still counts.
            if (value >= 0xFFFF) {
                Report(DefinitionReport::Kind::Error, Format("Invalid key action list element [%s]", token));
                continue;
            }
            if (!CheckActionCount(list)) continue;
            if (isNtPlatform) {
                CheckCharacter(static_cast<uint16_t>(value));
                Append(list, true, static_cast<uint16_t>(value), 0);
            } else {
                // One action per byte of the character's ANSI text.
                bool first = true;
                for (unsigned char byte : keyboard->ToAnsi(static_cast<uint16_t>(value))) {
                    // Room for the first byte was checked above. With 19 actions present, a
                    // two-byte character adds its first byte and has the second refused.
                    if (!first && !CheckActionCount(list)) continue;
                    first = false;
                    CheckCharacter(byte);
                    Append(list, true, byte, 0);
                }
            }
            continue;
        }
        uint32_t request;
        // Names are tried before numbers, and the lookup also fills in request from the ".P" or
        // ".R" suffix.
        if (const KeyNames::VirtualKeyRow* row = KeyNames::FindVirtualKeyName(token, request)) {
            if (CheckActionCount(list)) Append(list, false, row->value, request);
            continue;
        }
        const char* end;
        uint32_t value = KeyNames::ReadNumber(token.c_str(), &end);
        if (report && LooksOctal(token)) report->Hint("virtual key " + token + " is read as an octal number");
        if (value >= 0xFFFF) {
            Report(DefinitionReport::Kind::Error, Format("Invalid constant or Vkey in key action list [%s]", token));
            continue;
        }
        // Here end points just behind the digits, so "0x41.P" gives key 0x41 and the suffix ".P",
        // a press without a release.
        if (CheckActionCount(list)) Append(list, false, static_cast<uint16_t>(value), KeyNames::RequestBits(end));
    }
    // Nothing is stored, so a later entry can still define the chord.
    if (list.count == 0) {
        Report(DefinitionReport::Kind::Warning, "Canceling line because no key actions are defined");
        return;
    }
    // The first definition of a chord wins.
    if (!chordTable.emplace(chord, list).second && report) report->Hint("chord defined before; this entry is ignored");
}

// A chord acts when its last key goes up, not when keys go down. Pressing B1 and B2 and then
// releasing B1 and B2 takes pressedKeys through 1, 3, 2, 0 while chordKeys stays at 3, the value
// looked up. Keys without a bit are left to the caller; mapped ones are taken even if their chord
// has no definition.
bool CBralInputKeys::OnBrailleKey(unsigned char keyIndex, unsigned char released)
{
    if (!enabled) return false;
    uint32_t bits = KeyBits(keyIndex);  // key 255 has no entry
    if (bits == 0) return false;
    uint32_t wasPressed = pressedKeys;
    if (released) {
        pressedKeys &= ~bits;
    } else {
        pressedKeys |= bits;
        chordKeys |= bits;
    }
    // The test of wasPressed keeps a release without a recorded press, such as the first one after
    // a reset, from setting off a chord.
    if (wasPressed != 0 && pressedKeys == 0) {
        auto found = chordTable.find(chordKeys);
        if (found != chordTable.end()) ExecuteActions(found->second);
    }
    if (pressedKeys == 0) chordKeys = 0;
    return true;
}

void CBralInputKeys::ResetChord()
{
    pressedKeys = 0;
    chordKeys = 0;
    ReleaseHeldKeys();
}

void CBralInputKeys::ReleaseHeldKeys()
{
    if (heldKeys.empty() || !keyboard) return;
    std::vector<KeyRecord> records;
    for (uint16_t vk : heldKeys) records.push_back({vk, true});
    // The set is emptied once its keys are copied; they go up in order of key code, not in the
    // order they were pressed.
    heldKeys.clear();
    SendKeys(records);
}

void CBralInputKeys::ReleaseDefinitions()
{
    // Must precede the clearing of keyboard: without one, ReleaseHeldKeys returns at once and the
    // keys would stay down.
    ResetChord();
    enabled = false;
    keyMap.fill(0);
    chordTable.clear();
    languageTable.clear();
    keyboardLayout = 0;
    isNtPlatform = true;
    unicodeFallback = false;
    tableName.clear();
    autoDetect = 0;
    keyboard = nullptr;
    report = nullptr;
}

uint16_t CBralInputKeys::ScanCharacter(uint16_t character) const
{
    // The low byte of the result is the virtual key, the high byte the modifiers it needs.
    return keyboard ? keyboard->ScanCharacter(character, keyboardLayout, isNtPlatform) : kNoKey;
}

std::vector<KeyRecord> CBralInputKeys::BuildRecords(const ActionList& list) const
{
    std::vector<KeyRecord> records;
    for (uint32_t i = 0; i < list.count && i < kMaxActions; ++i) {
        const KeyAction& action = list.actions[i];
        if (action.character) {
            uint16_t scan = ScanCharacter(action.value);
            // The layout has no key for the character. Without the fallback it is left out, and
            // the actions after it still go ahead.
            if ((scan & 0xFF) == 0xFF) {
                if (unicodeFallback) {
                    records.push_back({0, false, true, action.value});
                    records.push_back({0, true, true, action.value});
                }
                continue;
            }
            uint16_t vk = scan & 0xFF;
            unsigned state = scan >> 8;
            // The order matches the state bits: bit 0 Shift, bit 1 Control, bit 2 Alt. A result of
            // 0x0141 gives Shift down, 0x41 down, Shift up, 0x41 up.
            const uint16_t modifiers[] = {kShift, kControl, kMenu};
            for (int bit = 0; bit < 3; ++bit)
                if (state & (1u << bit)) records.push_back({modifiers[bit], false});
            records.push_back({vk, false});
            // The modifiers are let go before the character's key.
            for (int bit = 0; bit < 3; ++bit)
                if (state & (1u << bit)) records.push_back({modifiers[bit], true});
            records.push_back({vk, true});
        } else {
            // With no suffix both lines apply. "VK_CONTROL.P,VK_C,VK_CONTROL.R" holds Control
            // around a full stroke of C.
            if (action.request & KeyNames::kMake) records.push_back({action.value, false});
            if (action.request & KeyNames::kBreak) records.push_back({action.value, true});
        }
    }
    return records;
}

void CBralInputKeys::ExecuteActions(const ActionList& list)
{
    std::vector<KeyRecord> records = BuildRecords(list);
    if (records.empty()) return;
    // Remember what stays down, so that a reset or the end of the device lets it go.
    for (const KeyRecord& record : records) {
        // A Unicode record carries virtual key 0, which is no key to hold. For the others, a press
        // followed by its release cancels out, leaving just the unmatched presses in the set.
        if (record.unicode) continue;
        if (record.release)
            heldKeys.erase(record.vk);
        else
            heldKeys.insert(record.vk);
    }
    SendKeys(records);
}

int CBralInputKeys::SendKeys(const std::vector<KeyRecord>& records)
{
    // Gives 0 without a keyboard; the callers in this class ignore the result.
    return keyboard ? keyboard->SendKeys(records) : 0;
}
