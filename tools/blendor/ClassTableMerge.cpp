#include "ClassTableMerge.h"

#include "ClassTableFormat.h"
#include "Messages.h"
#include "PathName.h"
#include "TextFile.h"

namespace {
constexpr uint32_t kAccessDenied = 5; // the system's code for a file it will not change
} // namespace

int ClassTableMerge::Run(const std::string& src, const std::string& dest, bool writeWithIniFunctions)
{
    const std::string srcPath = PathName::Resolve(Context.ProgramDirectory, src);
    const std::string destPath = PathName::Resolve(Context.ProgramDirectory, dest);
    bool tooLong = Context.RejectLongPath(srcPath);
    tooLong = Context.RejectLongPath(destPath) || tooLong;
    if (tooLong) return 0;

    const unsigned maxClassId =
        Context.Profile.ReadInt("CLASSID", "MAXCLASSID", ClassTableFormat::kDefaultMaxClassId, destPath);
    ClassTable destination;
    // A destination that holds data but could not be read as text (locked, unreadable,
    // UTF-16) would be replaced by the source's classes alone: it is left as it is.
    if (!ReadTable(destPath, destination) && Context.Files.HoldsData(destPath)) {
        Context.Report.Print(Msg::ConDestinationKept, destPath.c_str());
        Context.Report.Log(Msg::LogDestinationKept, destPath.c_str());
        return 0;
    }
    ClassTable source;
    ReadTable(srcPath, source);

    MergeTables(source, destination, destPath);
    if (writeWithIniFunctions)
        WriteThroughProfile(destPath, destination, maxClassId);
    else
        WriteFile(destPath, destination, maxClassId);
    return 0;
}

void ClassTableMerge::MergeTables(const ClassTable& source, ClassTable& destination, const std::string& destPath)
{
    const auto& comments = source.Comments();
    auto carryComments = [&](uint32_t from, uint32_t to) {
        auto range = comments.equal_range(from);
        for (auto it = range.first; it != range.second; ++it) destination.CarryComment(to, it->second);
    };
    for (const auto& entry : source.Classes()) {
        const ClassRecord& record = entry.second;
        if (record.Id <= ClassTable::kLastReservedId) {
            destination.Find(record.Id)->MergeDataFrom(record);
            continue;
        }
        if (ClassRecord* match = destination.FindCorresponding(record)) {
            match->MergeDataFrom(record);
            carryComments(record.Id, match->Id);
            continue;
        }
        std::optional<uint32_t> id = destination.NextId();
        if (!id) {
            // Wrapping round would put the class onto a reserved one.
            Context.Report.Print(Msg::ConNoFreeClassId, destPath.c_str(), record.Name.c_str());
            Context.Report.Log(Msg::LogNoFreeClassId, destPath.c_str(), record.Name.c_str());
            continue;
        }
        ClassRecord added = record;
        added.Id = *id;
        destination.Insert(added);
        carryComments(record.Id, added.Id);
    }
}

bool ClassTableMerge::ReadTable(const std::string& path, ClassTable& table)
{
    TextFile file;
    file.EndLinesAtLf(true);
    uint32_t error = 0;
    if (!file.Open(Context.Files, path, error)) {
        Context.Report.Print(Msg::ConClassFileError, error, path.c_str());
        return false;
    }
    ClassTableFormat::Load(file, table);
    return !file.CutAtZero();
}

void ClassTableMerge::WriteFile(const std::string& path, const ClassTable& table, unsigned maxClassId)
{
    uint32_t error = 0;
    if (!Context.Files.StoreFile(path, ClassTableFormat::Render(table, maxClassId), true, error)) {
        Context.Report.Print(Msg::ConClassWriteError, error, path.c_str());
        Context.Report.Log(Msg::LogClassWriteError, error, path.c_str());
    }
}

bool ClassTableMerge::IsProtected(const std::string& path)
{
    if (path.find_first_of("*?") != std::string::npos) return false;
    std::vector<FolderItem> items;
    if (!Context.Files.ListFolder(path, items)) return false;
    for (const FolderItem& item : items)
        if (!item.Folder && (item.ReadOnly || item.Hidden || item.System)) return true;
    return false;
}

void ClassTableMerge::WriteThroughProfile(const std::string& path, const ClassTable& table, unsigned maxClassId)
{
    // Read-only, hidden and system files are left alone here too, whatever the profile
    // functions of the system at hand would do with them.
    if (IsProtected(path)) {
        Context.Report.Print(Msg::ConClassWriteError, kAccessDenied, path.c_str());
        Context.Report.Log(Msg::LogClassWriteError, kAccessDenied, path.c_str());
        return;
    }
    for (const ClassTableFormat::Setting& setting : ClassTableFormat::Settings(table, maxClassId)) {
        const uint32_t error = Context.Profile.WriteKey(setting.Section, setting.Key, setting.Value, path);
        if (error == 0) continue;
        // One report; a file the system refuses once (read-only, say) refuses the rest too.
        Context.Report.Print(Msg::ConClassWriteError, error, path.c_str());
        Context.Report.Log(Msg::LogClassWriteError, error, path.c_str());
        return;
    }
}
