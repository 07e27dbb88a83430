#pragma once
// Applies one rule line to the destination list: ADD brings in what the destination
// lacks, REPLACE also overwrites values it has, DELETE removes the range. In profile mode
// every change also goes to the destination file through the profile functions.

#include <string>

#include "IniList.h"
#include "ProfileStore.h"
#include "Reporter.h"
#include "RuleLine.h"

class RuleEngine {
public:
    // profile is null unless the destination is written through the profile functions.
    RuleEngine(Reporter& report, unsigned controlLine, ProfileStore* profile, std::string destinationPath);

    void Apply(const RuleLine& rule, unsigned ruleLine, const IniList& source, IniList& destination);
    // True when the profile functions changed the destination file.
    bool ChangedFile() const { return FileChanged; }

private:
    void Add(const IniEntry& entry, IniList& destination);
    void Replace(const IniEntry& entry, IniList& destination);
    void InsertIntoSection(const IniEntry& entry, IniList& destination);
    void Delete(const RuleScope& scope, IniList& destination);
    void WriteThroughProfile(const IniEntry& entry);
    void ReportProfileFailure(uint32_t error);

    Reporter& Report;
    unsigned ControlLine;
    unsigned RuleLineNumber = 0;
    ProfileStore* Profile;
    std::string DestinationPath;
    bool FileChanged = false;
};
