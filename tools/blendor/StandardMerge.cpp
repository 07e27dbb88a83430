#include "StandardMerge.h"

#include <set>
#include <vector>

#include "FileWriter.h"
#include "IniFormat.h"
#include "Messages.h"
#include "RuleEngine.h"
#include "RuleLine.h"
#include "TextFile.h"
#include "TextTools.h"

namespace {
// A name holding the wildcard itself (possible on a foreign file system) would expand forever.
bool HoldsWildcard(const FolderItem& item)
{
    return item.Name.find('*') != std::string::npos;
}

bool EndsWith(const std::string& name, const std::string& suffix)
{
    return name.size() >= suffix.size() && TextTools::EqualsNoCase(name.substr(name.size() - suffix.size()), suffix);
}

// The tool's own files beside a destination: a backup left by a run cut short may hold the
// only whole copy of a file, and is no destination of its own.
bool IsWritersFile(const FolderItem& item)
{
    return EndsWith(item.Name, FileWriter::kTemporarySuffix) || EndsWith(item.Name, FileWriter::kBackupSuffix) ||
           EndsWith(item.Name, FileWriter::kMarkSuffix);
}
} // namespace

StandardMerge::Result StandardMerge::Run(const MergeLine& line)
{
    const std::string& dest = *line.Dest;
    PathParts destParts = PathName::Split(dest);
    size_t folderWildcard = destParts.Directory.find("\\*\\");
    if (folderWildcard != std::string::npos) return ExpandFolders(line, destParts, folderWildcard);
    if (destParts.BaseName.find('*') != std::string::npos || destParts.Extension.find('*') != std::string::npos)
        return ExpandFiles(line, destParts);

    const std::string rulePath = line.Rule ? *line.Rule : Context.ProgramDirectory + "Blendor.rul";
    if (Context.RejectLongPath(rulePath)) return NotDone;

    // A destination that a run cut short left missing or half rewritten is put back first:
    // otherwise it would be built from the source alone, or merged as damaged.
    if (!Context.Recover(dest)) return NotDone;

    if (line.OnlyIfExist && !Context.Files.FileExists(dest)) {
        Context.Report.Log(Msg::LogSkippedOnlyIfExist, line.Src->c_str(), "OnlyIfExist");
        return SkippedOnlyIfExist;
    }

    IniList source;
    IniList destination;
    // A source with a zero byte (UTF-16, binary) would bring its text up to that byte, a
    // byte-order mark perhaps, into the destination: it counts as unreadable.
    if (ReadIni(*line.Src, source, true).Result == NotText) {
        Context.Report.Error(Msg::ConSourceNotText, Msg::LogSourceNotText, line.Src->c_str(), dest.c_str());
        return NotDone;
    }
    // A destination that holds data but could not be read as text (locked, unreadable,
    // too large, UTF-16 or binary) would be replaced by the added entries alone, or
    // wrongly changed entry by entry: it is left as it is. A missing or empty one is
    // created, and its failed open is no error.
    const IniRead destRead = ReadIni(dest, destination, false);
    if (destRead.Result != Read && Context.Files.HoldsData(dest)) {
        Context.Report.Error(Msg::ConDestinationKept, Msg::LogDestinationKept, dest.c_str());
        return NotDone;
    }

    // The profile functions would write into read-only, hidden and system files on some
    // systems; they are left alone as a whole-file write leaves them (behind a link: its
    // target's).
    if (line.WriteWithIniFunctions) {
        const FileProperties properties = Context.Files.Inspect(dest);
        if (properties.Found && (properties.Folder || properties.ReadOnly || properties.Hidden || properties.System)) {
            Context.Report.Error(Msg::ConIniWriteError, Msg::LogIniWriteError, FileWriter::kAccessDenied, dest.c_str());
            return NotDone;
        }
    }

    TextFile rules;
    rules.EndLinesAtLf(true);
    uint32_t error = 0;
    if (!rules.Open(Context.Files, rulePath, error)) {
        Context.Report.Error(Msg::ConRuleFileError, Msg::LogRuleFileError, error, rulePath.c_str());
        return NotDone;
    }

    RuleEngine engine(Context.Report, Context.ControlLine, line.WriteWithIniFunctions ? &Context.Profile : nullptr,
                      dest);
    Reporter& report = Context.Report;
    std::string text;
    while (rules.ReadLine(text)) {
        const unsigned ruleLine = static_cast<unsigned>(rules.LineNumber());
        RuleLine rule = RuleLine::Parse(text);
        if (rule.Result == RuleLine::Ok) {
            engine.Apply(rule, ruleLine, source, destination);
            continue;
        }
        if (rule.Result == RuleLine::Blank) continue;
        report.Error(Msg::ConRuleLineError, Msg::LogRuleLineError, ruleLine, Context.ControlLine);
        switch (rule.Result) {
        case RuleLine::MissingOperator:
            report.Print(Msg::ConMissingOperator, rule.Text.c_str());
            report.Log(Msg::LogMissingOperator, rule.Text.c_str());
            break;
        case RuleLine::MissingBracket:
            report.Print(Msg::ConMissingBracket, rule.Text.c_str());
            report.Log(Msg::LogMissingBracket, rule.Text.c_str());
            break;
        default:
            report.Print(Msg::ConUnknownRule, rule.Command.c_str());
            report.Log(Msg::LogUnknownRule, rule.Command.c_str());
            break;
        }
    }
    rules.Close();

    if (line.WriteWithIniFunctions) {
        if (engine.ChangedFile()) Context.Wrote(dest);
        return Merged;
    }
    // An emptied list is not written: the file keeps what it had. A destination with a
    // byte-order mark keeps it; a source's never reaches the destination.
    if (destination.Empty()) return Merged;
    return Context.WriteWhole(dest, IniFormat::Render(destination, destRead.Mark), Msg::IniWriteFailure) ? Merged
                                                                                                         : NotDone;
}

StandardMerge::Result StandardMerge::ExpandFolders(const MergeLine& line, const PathParts& dest, size_t wildcardAt)
{
    const std::string head = dest.Directory.substr(0, wildcardAt);
    const std::string tail = dest.Directory.substr(wildcardAt + 3);
    const std::string pattern = dest.Drive + head + "\\*.*";
    if (Context.RejectLongPath(pattern)) return NotDone;
    std::vector<FolderItem> items;
    if (!Context.Files.ListFolder(pattern, items)) return NotDone;
    for (const FolderItem& item : items) {
        if (!item.Folder || item.Name == "." || item.Name == ".." || HoldsWildcard(item)) continue;
        RunExpanded(line, dest.Drive + head + "\\" + item.Name + "\\" + tail + dest.BaseName + dest.Extension);
    }
    return Merged;
}

StandardMerge::Result StandardMerge::ExpandFiles(const MergeLine& line, const PathParts& dest)
{
    std::vector<FolderItem> items;
    if (!Context.Files.ListFolder(*line.Dest, items)) return NotDone;
    // Nor the run's own files: the log is open for writing, and the control and rule
    // files and the program are no settings of anybody's.
    std::set<std::string> own = Context.OwnFiles;
    own.insert(TextTools::FoldAscii(line.Rule ? *line.Rule : Context.ProgramDirectory + "Blendor.rul"));
    own.insert(TextTools::FoldAscii(*line.Src));
    for (const FolderItem& item : items) {
        if (item.ReadOnly || item.Hidden || item.System || item.Folder || HoldsWildcard(item) || IsWritersFile(item))
            continue;
        const std::string path = dest.Drive + dest.Directory + item.Name;
        if (own.count(TextTools::FoldAscii(path))) continue;
        RunExpanded(line, path);
    }
    return Merged;
}

StandardMerge::Result StandardMerge::RunExpanded(const MergeLine& line, const std::string& dest)
{
    if (Context.RejectLongPath(dest)) return NotDone;
    MergeLine copy = line;
    copy.Dest = dest;
    return Run(copy);
}

StandardMerge::IniRead StandardMerge::ReadIni(const std::string& path, IniList& list, bool isSource)
{
    list.Clear();
    TextFile file;
    file.EndLinesAtLf(true);
    uint32_t error = 0;
    if (!file.Open(Context.Files, path, error)) {
        if (isSource)
            Context.Report.Error(Msg::ConIniFileError, Msg::LogIniFileError, error, path.c_str());
        else {
            Context.Report.Print(Msg::ConIniFileError, error, path.c_str());
            Context.Report.Log(Msg::LogIniFileError, error, path.c_str());
        }
        return {NotRead, false};
    }
    IniFormat::Load(file, list);
    if (!file.CutAtZero()) return {Read, file.HadMark()};
    list.Clear();
    return {NotText, false};
}
