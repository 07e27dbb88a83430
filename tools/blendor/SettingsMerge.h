#pragma once
// Merges per-program settings files listed in a settings index (SETTINGS_INI lines of the
// control file). The entries of the two indexes are paired by their two texts; a source
// entry without a partner gets a new ID in the destination. Each source entry's settings
// file, ProgramSetting\SETTING_<ten-digit ID>.INI beside its index, is merged into its
// partner's by a merge line of its own, and the destination index records the entry.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "MergeContext.h"

class SettingsMerge {
public:
    // True when the line's merge was done and its destination written.
    using MergeLineRunner = std::function<bool(const std::string& line)>;

    SettingsMerge(MergeContext& context, MergeLineRunner runMergeLine)
        : Context(context), RunMergeLine(std::move(runMergeLine))
    {
    }

    // Paths are resolved against the program directory, as those of a merge line. Always
    // 0; the caller ignores it.
    int Run(const std::string& src, const std::string& dest);

private:
    struct Record {
        std::string SourceFile; // empty: no source entry has the same texts
        std::string DestinationFile;
        std::string First;
        std::string Second;
        bool Added; // a new ID, not an entry of the destination index
    };

    // False when the destination index holds data that could not be read as text: its
    // entries are unknown, so new IDs could take the settings files of other programs.
    bool ReadDestination(const std::string& dest);
    void ReadSourceAndPair(const std::string& src, const std::string& dest);
    static std::string SettingsFile(const std::string& index, uint32_t id);
    // The next ID above every key whose settings file does not exist; nothing past the largest.
    std::optional<uint32_t> NewId(const std::string& dest);

    MergeContext& Context;
    MergeLineRunner RunMergeLine;
    std::map<uint32_t, Record> Table;
    std::map<std::pair<std::string, std::string>, uint32_t> ByTexts; // lowest ID for the texts
    uint32_t HighestKey = 1; // also of entries that are not in the table: new IDs lie above
};
