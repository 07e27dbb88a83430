#include "ClassTableMerge.h"

#include "ClassTableFormat.h"
#include "FileWriter.h"
#include "Messages.h"
#include "PathName.h"
#include "TextFile.h"

int ClassTableMerge::Run(const std::string& src, const std::string& dest, bool writeWithIniFunctions)
{
    const std::string srcPath = PathName::Resolve(Context.ProgramDirectory, src);
    const std::string destPath = PathName::Resolve(Context.ProgramDirectory, dest);
    bool tooLong = Context.RejectLongPath(srcPath);
    tooLong = Context.RejectLongPath(destPath) || tooLong;
    if (tooLong) return 0;

    if (!Context.Recover(destPath)) return 0;
    const unsigned maxClassId =
        Context.Profile.ReadInt("CLASSID", "MAXCLASSID", ClassTableFormat::kDefaultMaxClassId, destPath);
    ClassTable destination;
    const TableRead destRead = ReadTable(destPath, destination, false);
    if (!MayWriteDestination(destPath, destRead)) return 0;

    ClassTable source;
    const TableRead srcRead = ReadTable(srcPath, source, true);
    // Classes up to the first zero byte, or none, would be taken as the whole source.
    if (srcRead.Result == TableRead::NotText) {
        Context.Report.Error(Msg::ConSourceNotText, Msg::LogSourceNotText, srcPath.c_str(), destPath.c_str());
        return 0;
    }
    for (const std::string& line : srcRead.Notes.IdsTooLarge)
        Context.Report.Error(Msg::ConSourceIdTooLarge, Msg::LogSourceIdTooLarge, srcPath.c_str(), line.c_str());

    MergeTables(source, destination, destPath, maxClassId);
    if (writeWithIniFunctions)
        WriteThroughProfile(destPath, destination, maxClassId);
    else
        Context.WriteWhole(destPath, ClassTableFormat::Render(destination, maxClassId, destRead.Mark),
                           Msg::ClassWriteFailure);
    return 0;
}

bool ClassTableMerge::MayWriteDestination(const std::string& destPath, const TableRead& read)
{
    // A destination that holds data but could not be read as text (locked, unreadable,
    // UTF-16) would be replaced by the source's classes alone: it is left as it is.
    if (read.Result != TableRead::Read) {
        if (!Context.Files.HoldsData(destPath)) return true;
        Context.Report.Error(Msg::ConDestinationKept, Msg::LogDestinationKept, destPath.c_str());
        return false;
    }
    // A file with text but no class section is not a class table (a mistyped Dest:, say).
    if (read.Notes.Text && !read.Notes.ClassIdSection) {
        Context.Report.Error(Msg::ConNoClassIdSection, Msg::LogNoClassIdSection, destPath.c_str());
        return false;
    }
    // A class whose ID cannot be held would be dropped by the rewrite.
    if (!read.Notes.IdsTooLarge.empty()) {
        Context.Report.Error(Msg::ConDestinationIdTooLarge, Msg::LogDestinationIdTooLarge, destPath.c_str(),
                             read.Notes.IdsTooLarge.front().c_str());
        return false;
    }
    return true;
}

void ClassTableMerge::MergeTables(const ClassTable& source, ClassTable& destination, const std::string& destPath,
                                  unsigned maxClassId)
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
            Context.Report.Error(Msg::ConNoFreeClassId, Msg::LogNoFreeClassId, destPath.c_str(), record.Name.c_str());
            continue;
        }
        ClassRecord added = record;
        added.Id = *id;
        destination.Insert(added);
        carryComments(record.Id, added.Id);
        // Added all the same: the table keeps its MAXCLASSID, and whoever reads it is told.
        if (*id > maxClassId)
            Context.Report.Error(Msg::ConBeyondMaxClassId, Msg::LogBeyondMaxClassId, *id, record.Name.c_str(),
                                 destPath.c_str(), maxClassId);
    }
}

ClassTableMerge::TableRead ClassTableMerge::ReadTable(const std::string& path, ClassTable& table, bool isSource)
{
    TextFile file;
    file.EndLinesAtLf(true);
    uint32_t error = 0;
    if (!file.Open(Context.Files, path, error)) {
        // On the console only; a destination that is missing or empty is written anew.
        if (isSource)
            Context.Report.Error(Msg::ConClassFileError, nullptr, error, path.c_str());
        else
            Context.Report.Print(Msg::ConClassFileError, error, path.c_str());
        return {TableRead::NotRead, false, {}};
    }
    TableRead read{TableRead::Read, file.HadMark(), ClassTableFormat::Load(file, table)};
    if (file.CutAtZero()) read.Result = TableRead::NotText;
    return read;
}

bool ClassTableMerge::MayWriteThroughProfile(const std::string& path)
{
    // Read-only, hidden and system files are left alone here too, whatever the profile
    // functions of the system at hand would do with them (behind a link: its target's).
    const FileProperties properties = Context.Files.Inspect(path);
    if (!properties.Found || !(properties.ReadOnly || properties.Hidden || properties.System)) return true;
    Context.Report.Error(Msg::ConClassWriteError, Msg::LogClassWriteError, FileWriter::kAccessDenied, path.c_str());
    return false;
}

void ClassTableMerge::WriteThroughProfile(const std::string& path, const ClassTable& table, unsigned maxClassId)
{
    if (!MayWriteThroughProfile(path)) return;
    for (const ClassTableFormat::Setting& setting : ClassTableFormat::Settings(table, maxClassId)) {
        const uint32_t error = Context.Profile.WriteKey(setting.Section, setting.Key, setting.Value, path);
        if (error == 0) {
            Context.Wrote(path);
            continue;
        }
        // One report; a file the system refuses once (read-only, say) refuses the rest too.
        Context.Report.Error(Msg::ConClassWriteError, Msg::LogClassWriteError, error, path.c_str());
        return;
    }
}
