#pragma once
// The display's braille keyboard: the key definitions read from the key-definition file
// beside the driver, the chord being typed, and the keystrokes a chord types. Until
// definitions are loaded it takes no key, so every braille input key reaches the driver's
// key table.

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "DefinitionFile.h"
#include "DefinitionReport.h"
#include "KeyboardSystem.h"

class CBralInputKeys {
public:
    static constexpr int kMaxActions = 20;
    static constexpr int kKeyMapSize = 255;

    struct KeyAction {
        bool character = false;  // a character to type; otherwise a virtual key
        uint16_t value = 0;      // the character or the virtual key
        uint32_t request = 0;    // virtual key: KeyNames::kMake and/or kBreak
    };
    struct ActionList {
        uint32_t count = 0;
        std::array<KeyAction, kMaxActions> actions{};
    };

    // What the caller knows of the system at load time.
    struct LoadContext {
        uintptr_t keyboardLayout = 0;  // the layout of the user's thread
        bool isNtPlatform = true;
        bool readsPrintKeyTable = false;  // builds that write the key-map listing
    };

    CBralInputKeys() = default;
    virtual ~CBralInputKeys();
    CBralInputKeys(const CBralInputKeys&) = delete;
    CBralInputKeys& operator=(const CBralInputKeys&) = delete;

    // Reads the key-definition file into fresh tables; false when there is no file. The
    // keyboard and the report must outlive the tables.
    bool LoadKeyDefinitions(DefinitionFile& file, KeyboardSystem& keyboard, DefinitionReport& report,
                            const LoadContext& context);
    // One definition entry ("B1&B2" = "VK_A,UC_0x41") into the chord table.
    void ParseDefinitionLine(const std::string& keyList, const std::string& actionList);
    // The pieces of a key list or an action list: split at any of the separators (empty
    // pieces kept except one at the very end), each without spaces, then tabs, at its ends.
    static constexpr const char* kKeySeparators = "&";
    static constexpr const char* kActionSeparators = "&,";
    static std::vector<std::string> Tokens(const std::string& text, const char* separators);

    // Offered every braille input key event; true when the keyboard took the key.
    virtual bool OnBrailleKey(unsigned char keyIndex, unsigned char released);
    // Back to no chord; keys a chord pressed with ".P" and left down are released.
    void ResetChord();
    // Back to the start: no tables, no keyboard (keys left down are released first).
    void ReleaseDefinitions();

    // The records of a chord's actions, in order.
    std::vector<KeyRecord> BuildRecords(const ActionList& list) const;
    void ExecuteActions(const ActionList& list);
    uint16_t ScanCharacter(uint16_t character) const;
    virtual int SendKeys(const std::vector<KeyRecord>& records);

    bool Enabled() const { return enabled; }
    uint32_t KeyBits(int key) const { return key >= 0 && key < kKeyMapSize ? keyMap[key] : 0; }
    const std::map<uint32_t, ActionList>& ChordTable() const { return chordTable; }
    const std::map<uint32_t, std::string>& LanguageTable() const { return languageTable; }
    uintptr_t KeyboardLayout() const { return keyboardLayout; }
    const std::string& TableName() const { return tableName; }
    unsigned AutoDetect() const { return autoDetect; }
    // Characters the layout has no key for are typed as Unicode input ([Main] UnicodeFallback).
    bool UnicodeFallback() const { return unicodeFallback; }
    KeyboardSystem* Keyboard() const { return keyboard; }
    // Virtual keys pressed by ".P" actions and not yet released.
    const std::set<uint16_t>& HeldKeys() const { return heldKeys; }

private:
    bool CheckActionCount(const ActionList& list);
    bool CheckCharacter(uint16_t character);
    void Report(DefinitionReport::Kind kind, const std::string& message);
    void Append(ActionList& list, bool character, uint16_t value, uint32_t request);
    void ReleaseHeldKeys();

    volatile bool enabled = false;
    std::array<uint32_t, kKeyMapSize> keyMap{};
    uint32_t chordKeys = 0;
    uint32_t pressedKeys = 0;
    std::map<uint32_t, ActionList> chordTable;
    std::map<uint32_t, std::string> languageTable;
    uintptr_t keyboardLayout = 0;
    bool isNtPlatform = true;
    bool unicodeFallback = false;
    std::string tableName;
    unsigned autoDetect = 0;
    std::set<uint16_t> heldKeys;
    KeyboardSystem* keyboard = nullptr;
    DefinitionReport* report = nullptr;
    // The entry being parsed, for the messages.
    std::string currentKeys, currentActions;
};
