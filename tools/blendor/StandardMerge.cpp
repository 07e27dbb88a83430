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

    IniText src = LoadIni(*line.Src, true);
    // A source with a zero byte (UTF-16 without its mark, binary) would bring its text up
    // to that byte into the destination: it counts as unreadable.
    if (src.Result == NotText) {
        Context.Report.Error(Msg::ConSourceNotText, Msg::LogSourceNotText, line.Src->c_str(), dest.c_str());
        return NotDone;
    }
    // A destination that holds data but could not be read as text (locked, unreadable,
    // too large, binary) would be replaced by the added entries alone, or wrongly changed
    // entry by entry: it is left as it is. A missing or empty one is created, and its
    // failed open is no error.
    IniText destText = LoadIni(dest, false);
    if (destText.Result != Read && Context.Files.HoldsData(dest)) {
        Context.Report.Error(Msg::ConDestinationKept, Msg::LogDestinationKept, dest.c_str());
        return NotDone;
    }
    // The texts meet in the destination's encoding; the profile functions take Windows-1252.
    bool unicode = destText.Result == Read ? destText.Unicode : src.Unicode;
    if (line.WriteWithIniFunctions) unicode = false;
    Convert(destText, unicode);
    if (!Convert(src, unicode)) {
        Context.Report.Error(Msg::ConEncodingsDiffer, Msg::LogEncodingsDiffer, line.Src->c_str(), dest.c_str());
        return NotDone;
    }
    IniList source;
    IniList destination;
    Load(src, source);
    Load(destText, destination);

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

    std::string ruleBytes;
    std::string ruleText;
    uint32_t error = 0;
    if (!Context.Files.LoadFile(rulePath, ruleBytes, error)) {
        Context.Report.Error(Msg::ConRuleFileError, Msg::LogRuleFileError, error, rulePath.c_str());
        return NotDone;
    }
    // Saved as the control file may be; its names then meet the texts in their encoding.
    if (!TextEncoding::ToAnsiText(ruleBytes, ruleText)) ruleText.clear();
    TextFile rules;
    rules.EndLinesAtLf(true);
    rules.Assign(ruleText);

    RuleEngine engine(Context.Report, Context.ControlLine, line.WriteWithIniFunctions ? &Context.Profile : nullptr,
                      dest);
    Reporter& report = Context.Report;
    std::string text;
    while (rules.ReadLine(text)) {
        const unsigned ruleLine = static_cast<unsigned>(rules.LineNumber());
        RuleLine rule = RuleLine::Parse(text);
        if (unicode) {
            rule.Scope.SectionName = TextEncoding::AnsiToUtf8(rule.Scope.SectionName);
            rule.Scope.KeyName = TextEncoding::AnsiToUtf8(rule.Scope.KeyName);
        }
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
    // An emptied list is not written: the file keeps what it had. A destination keeps its
    // encoding and mark; a source's never reaches the destination.
    if (destination.Empty()) return Merged;
    return Context.WriteWhole(dest, Encode(IniFormat::Render(destination), destText, unicode), Msg::IniWriteFailure)
               ? Merged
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

StandardMerge::IniText StandardMerge::LoadIni(const std::string& path, bool isSource)
{
    IniText text;
    std::string bytes;
    uint32_t error = 0;
    if (!Context.Files.LoadFile(path, bytes, error)) {
        if (isSource)
            Context.Report.Error(Msg::ConIniFileError, Msg::LogIniFileError, error, path.c_str());
        else {
            Context.Report.Print(Msg::ConIniFileError, error, path.c_str());
            Context.Report.Log(Msg::LogIniFileError, error, path.c_str());
        }
        return text;
    }
    text.Result = Read;
    text.Kind = TextEncoding::Detect(bytes);
    if (text.Kind == TextEncoding::Utf16Le) {
        text.Unicode = TextEncoding::ToUtf8(bytes, text.Kind, text.Text);
        if (!text.Unicode) text.Result = NotText;
    } else {
        text.Text = text.Kind == TextEncoding::Utf8Mark ? bytes.substr(3) : std::move(bytes);
        bool multiByte = false;
        // A mark before text that is no UTF-8 is kept, and the text taken as it stands.
        text.Unicode = text.Kind == TextEncoding::Utf8 ||
                       (text.Kind == TextEncoding::Utf8Mark && TextEncoding::ValidUtf8(text.Text, multiByte));
    }
    if (text.Text.find('\0') != std::string::npos) text.Result = NotText;
    if (text.Result == NotText) text.Text.clear();
    return text;
}

bool StandardMerge::Convert(IniText& text, bool unicode)
{
    if (text.Result != Read || text.Unicode == unicode) return true;
    text.Unicode = unicode;
    if (unicode) {
        text.Text = TextEncoding::AnsiToUtf8(text.Text);
        return true;
    }
    std::string ansi;
    const bool fits = TextEncoding::Utf8ToAnsi(text.Text, ansi);
    text.Text = std::move(ansi);
    return fits;
}

std::string StandardMerge::Encode(const std::string& text, const IniText& dest, bool unicode)
{
    if (dest.Result == Read) {
        if (dest.Kind == TextEncoding::Utf16Le) return TextEncoding::Save(text, TextEncoding::Utf16Le);
        return dest.Kind == TextEncoding::Utf8Mark ? TextFile::kMark + text : text;
    }
    // A new file is read by the profile functions as Windows-1252 unless it has a mark.
    if (!unicode) return text;
    std::string ansi;
    if (TextEncoding::Utf8ToAnsi(text, ansi)) return ansi;
    return TextFile::kMark + text;
}

void StandardMerge::Load(const IniText& text, IniList& list)
{
    list.Clear();
    if (text.Result != Read) return;
    TextFile file;
    file.EndLinesAtLf(true);
    file.Assign(text.Text);
    IniFormat::Load(file, list);
}
