#pragma once
// The checks kmpcheck makes beyond what the driver's loader reports: the mistakes that load
// without a message and then type nothing, or type where no key can reach.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "CBralInputKeys.h"
#include "CheckReport.h"
#include "DefinitionFile.h"
#include "KeyFileText.h"
#include "ModelTable.h"

class KeyFileCheck {
public:
    // `keys`: the file as the driver loaded it; `model`: the driver the file is for, null
    // when not known (then any key a display sends counts).
    KeyFileCheck(const KeyFileText& text, DefinitionFile& file, const CBralInputKeys& keys, CheckReport& report,
                 const ModelInfo* model);

    void Run();

    // Virtual-key names near a token that is none ("VK_ENTER"), nearest first; for the digit
    // 8, which has no name, its number.
    static std::vector<std::string> Suggestions(const std::string& token);
    // The character a token is when it is one character (Windows-1252 or UTF-8) that no key
    // name begins with ("ä", "!"); 0 otherwise.
    static uint32_t LiteralCharacter(const std::string& token);
    static bool IsReadSection(const std::string& name);

private:
    void CheckBlocks();
    void CheckMain();
    void CheckLanguages();
    void CheckMapping();
    void CheckDefinitions(const std::string& section);
    void CheckAction(int line, const std::string& section, const std::string& token);
    void CheckChosenTable();

    std::string TableSection(const std::string& table) const;
    // The section a name no driver reads was meant to be; empty when none is near.
    std::string NearestSection(const std::string& name) const;
    bool HasSection(const std::string& section) const { return text.First(section) != nullptr; }
    void MissingTable(int line, const std::string& section, const std::string& table, const std::string& why);
    // The key numbers the display sends for braille input keys.
    int FirstDeviceKey() const { return 1; }
    int LastDeviceKey() const;

    const KeyFileText& text;
    DefinitionFile& file;
    const CBralInputKeys& keys;
    CheckReport& report;
    const ModelInfo* model;
    std::set<std::string> missingReported; // folded section names
    std::map<uint32_t, std::pair<int, std::string>> firstDefinition; // chord: line and section
};
