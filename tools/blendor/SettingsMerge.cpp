#include "SettingsMerge.h"

#include <set>
#include <vector>

#include "FileWriter.h"
#include "Messages.h"
#include "PathName.h"
#include "SettingsIndex.h"
#include "TextFile.h"
#include "TextTools.h"

namespace {
enum class IndexRead { Read, NotRead, NotText };

IndexRead Load(FileSystem& files, const std::string& path, std::vector<SettingsIndexEntry>& entries, uint32_t& error)
{
    TextFile file;
    file.EndLinesAtLf(true);
    if (!file.Open(files, path, error)) return IndexRead::NotRead;
    if (file.CutAtZero()) return IndexRead::NotText;
    SettingsIndex::Read(file, entries);
    return IndexRead::Read;
}
} // namespace

std::string SettingsMerge::SettingsFile(const std::string& index, uint32_t id)
{
    return PathName::DriveAndDirectory(index) + "ProgramSetting\\SETTING_" + SettingsIndex::TenDigits(id) + ".INI";
}

int SettingsMerge::Run(const std::string& srcAsGiven, const std::string& destAsGiven)
{
    // Resolved as a MERGE line is, so that the profile functions never write an index into
    // the system folder and the settings files lie beside the index that was read.
    // One index read literally under a wildcard would pair nothing, and the merge lines of
    // its settings files would expand the wildcard and merge one program's settings into
    // another's files in every matched folder: the line is refused.
    if (srcAsGiven.find_first_of("*?") != std::string::npos || destAsGiven.find_first_of("*?") != std::string::npos) {
        Context.Report.Error(Msg::ConSettingsWildcard, Msg::LogSettingsWildcard, Context.ControlLine,
                             srcAsGiven.c_str(), destAsGiven.c_str());
        return 0;
    }
    const std::string src = PathName::Resolve(Context.ProgramDirectory, srcAsGiven);
    const std::string dest = PathName::Resolve(Context.ProgramDirectory, destAsGiven);
    bool tooLong = Context.RejectLongPath(src);
    tooLong = Context.RejectLongPath(dest) || tooLong;
    if (tooLong) return 0;

    Table.clear();
    ByTexts.clear();
    HighestKey = 1;
    if (ReadDestination(dest)) {
        ReadSourceAndPair(src, dest);
        Context.Report.Log(Msg::LogSettingsMerging);
        bool folderMade = false;
        for (const auto& item : Table) {
            const Record& record = item.second;
            if (record.SourceFile.empty()) continue;
            if (!folderMade) {
                // A missing folder is made, so that new settings files can be written.
                Context.Files.MakeDirectory(PathName::DriveAndDirectory(dest) + "ProgramSetting");
                folderMade = true;
            }
            const unsigned id = item.first;
            const bool merged = RunMergeLine("Src:" + record.SourceFile + "; Dest:" + record.DestinationFile + ";");
            // A new entry whose settings file was not merged would point at a file that was
            // never made; an entry that is there already stays as it is.
            if (!merged || !Context.Files.FileExists(record.DestinationFile)) {
                if (record.Added)
                    Context.Report.Error(Msg::ConIndexEntryNotWritten, Msg::LogIndexEntryNotWritten, id,
                                         record.First.c_str(), record.Second.c_str(), dest.c_str(),
                                         record.DestinationFile.c_str());
                continue;
            }
            const std::string key = TextTools::Format("%u", id);
            const uint32_t error = Context.Profile.WriteKey("CLASSID", key, record.First + "," + record.Second, dest);
            if (error != 0)
                Context.Report.Error(Msg::ConIniWriteError, Msg::LogIniWriteError, error, dest.c_str());
            else
                Context.Wrote(dest);
        }
    }
    Table.clear();
    ByTexts.clear();
    return 0;
}

bool SettingsMerge::ReadDestination(const std::string& dest)
{
    Context.Report.Log(Msg::LogSettingsReadDestination, dest.c_str());
    std::vector<SettingsIndexEntry> entries;
    uint32_t error = 0;
    const IndexRead read = Load(Context.Files, dest, entries, error);
    if (read == IndexRead::NotRead) {
        // A missing or empty index is made by the profile functions: no error.
        Context.Report.Print(Msg::ConSettingsDestinationError, error, dest.c_str());
        Context.Report.Log(Msg::LogSettingsDestinationError, error, dest.c_str());
    }
    if (read != IndexRead::Read && Context.Files.HoldsData(dest)) {
        Context.Report.Error(Msg::ConDestinationKept, Msg::LogDestinationKept, dest.c_str());
        return false;
    }
    std::set<uint32_t> seen;
    for (const SettingsIndexEntry& entry : entries) {
        if (entry.Id > HighestKey) HighestKey = entry.Id;
        // The profile functions read the first line of a key: a later line with the same ID
        // is not that program's entry, and writing it would change the first one's.
        if (!seen.insert(entry.Id).second) continue;
        if (entry.Id < 2 || !entry.HasSecond) continue;
        if (!Table
                 .emplace(entry.Id,
                          Record{std::string(), SettingsFile(dest, entry.Id), entry.First, entry.Second, false})
                 .second)
            continue;
        auto texts = ByTexts.emplace(std::make_pair(entry.First, entry.Second), entry.Id);
        if (!texts.second && entry.Id < texts.first->second) texts.first->second = entry.Id;
    }
    return true;
}

void SettingsMerge::ReadSourceAndPair(const std::string& src, const std::string& dest)
{
    Context.Report.Log(Msg::LogSettingsReadSource, src.c_str());
    std::vector<SettingsIndexEntry> entries;
    uint32_t error = 0;
    const IndexRead read = Load(Context.Files, src, entries, error);
    if (read == IndexRead::NotRead) {
        Context.Report.Error(Msg::ConSettingsSourceError, Msg::LogSettingsSourceError, error, src.c_str());
        return;
    }
    if (read == IndexRead::NotText) {
        Context.Report.Error(Msg::ConSourceNotText, Msg::LogSourceNotText, src.c_str(), dest.c_str());
        return;
    }
    for (const SettingsIndexEntry& entry : entries) {
        if (entry.Id == 0 || !entry.HasSecond) continue;
        const std::string sourceFile = SettingsFile(src, entry.Id);
        auto paired = ByTexts.find(std::make_pair(entry.First, entry.Second));
        if (paired != ByTexts.end()) {
            Table[paired->second].SourceFile = sourceFile;
            continue;
        }
        std::optional<uint32_t> id = NewId(dest);
        if (!id) {
            Context.Report.Error(Msg::ConNoNewId, Msg::LogNoNewId, entry.First.c_str(), entry.Second.c_str(),
                                 dest.c_str());
            continue;
        }
        Table[*id] = Record{sourceFile, SettingsFile(dest, *id), entry.First, entry.Second, true};
        ByTexts.emplace(std::make_pair(entry.First, entry.Second), *id);
    }
}

std::optional<uint32_t> SettingsMerge::NewId(const std::string& dest)
{
    // Above every key of the destination, skipped ones included, and never past the largest
    // ID: a settings file of another program would be overwritten. Nor is a settings file
    // taken over that is there without an entry (left behind, or the index lost): it may
    // belong to a program the index no longer names.
    while (HighestKey < UINT32_MAX) {
        const uint32_t id = ++HighestKey;
        const std::string file = SettingsFile(dest, id);
        // A settings file that a run cut short left as its backup alone is there too.
        if (!Context.Files.FileExists(file) && !Context.Files.FileExists(file + FileWriter::kBackupSuffix)) return id;
        Context.Report.Log(Msg::LogSettingsFileSkipped, static_cast<unsigned>(id), file.c_str(), dest.c_str());
    }
    return std::nullopt;
}
