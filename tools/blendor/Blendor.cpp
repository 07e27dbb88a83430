#include "Blendor.h"

#include "ClassTableMerge.h"
#include "DefaultRuleFile.h"
#include "MergeLine.h"
#include "Messages.h"
#include "PathName.h"
#include "SettingsMerge.h"
#include "StandardMerge.h"
#include "TextEncoding.h"
#include "TextFile.h"
#include "TextTools.h"

Blendor::Blendor(FileSystem& files, ProfileStore& profile, SystemOutput& output)
    : Files(files), Profile(profile), Report(output), Context{files, profile, Report, std::string(), 0, {}, {}}
{
}

int Blendor::Run(const std::string& programPath, const std::vector<std::string>& arguments)
{
    Report.PrintText(Msg::RuleLine);
    if (arguments.empty()) {
        for (const char* line : Msg::Usage) Report.PrintText(line);
        return -1;
    }
    for (size_t i = 1; i < arguments.size(); ++i)
        if (IsExitCodeSwitch(arguments[i])) ExitCodeOnError = true;
    Report.PrintText(Msg::ConTitle);
    Report.PrintText(Msg::ConTitleRule);
    Report.Print(Msg::ConProgramPath, programPath.c_str());
    Context.ProgramDirectory = PathName::DriveAndDirectory(programPath);

    ControlPath = PathName::Resolve(Context.ProgramDirectory, arguments[0]);
    Context.OwnFiles.insert(TextTools::FoldAscii(programPath));
    Context.OwnFiles.insert(TextTools::FoldAscii(ControlPath));
    Context.OwnFiles.insert(TextTools::FoldAscii(Context.ProgramDirectory + "Blendor.rul"));
    Report.Print(Msg::ConControlFile, ControlPath.c_str());
    if (Context.RejectLongPath(ControlPath)) return ExitCode();

    OpenLog();
    ListArguments(arguments);
    DefaultRuleFile::Write(Files, Context.ProgramDirectory);
    const unsigned count = ReadVariables(arguments);
    Report.Print(Msg::VariablesRead, count);
    Report.Log(Msg::VariablesRead, count);
    ProcessControlFile();
    if (ExitCodeOnError)
        Report.Log(Msg::LogSummary, LinesDone, Report.ErrorCount(), static_cast<unsigned>(Context.WrittenFiles.size()));
    Report.CloseLog();
    return ExitCode();
}

bool Blendor::IsExitCodeSwitch(const std::string& argument)
{
    return TextTools::EqualsNoCase(TextTools::TrimLeftBlanks(argument), "/E");
}

int Blendor::ExitCode() const
{
    // Scripts rely on 0 after any run; the switch lets unattended ones see failures.
    return ExitCodeOnError && Report.ErrorCount() > 0 ? kExitOnError : 0;
}

void Blendor::OpenLog()
{
    PathParts parts = PathName::Split(ControlPath);
    const std::string logPath = parts.Drive + parts.Directory + parts.BaseName + ".log";
    // Without a log the run goes on silently. A control file named like its own log would
    // be overwritten before it is read: it then runs without a log.
    if (PathName::TooLong(logPath) || TextTools::EqualsNoCase(logPath, ControlPath)) return;
    Context.OwnFiles.insert(TextTools::FoldAscii(logPath));
    Report.AttachLog(Files.CreateOutputFile(logPath));
}

void Blendor::ListArguments(const std::vector<std::string>& arguments)
{
    Report.Log(Msg::LogExtraArguments);
    Report.PrintText(Msg::ConExtraArguments);
    for (size_t i = 1; i < arguments.size(); ++i) {
        Report.Log(Msg::LogArgument, arguments[i].c_str());
        Report.Print(Msg::ConArgument, arguments[i].c_str());
    }
}

unsigned Blendor::ReadVariables(const std::vector<std::string>& arguments)
{
    WriteUseIniFunctions = Profile.ReadInt("OPTIONS", "WriteUseIniFunctions", 0, ControlPath);
    std::string bytes;
    uint32_t error = 0;
    ControlIsUtf8 = Files.LoadFile(ControlPath, bytes, error) && TextEncoding::IsUtf8(TextEncoding::Detect(bytes));
    unsigned count = 0;
    std::string name;
    std::string value;
    for (size_t i = 1; i < arguments.size(); ++i) {
        if (!VariableList::ParseArgument(arguments[i], name, value)) continue;
        Variables.Add(name, value);
        Report.Log(Msg::VariableFromArguments, name.c_str(), value.c_str());
        Report.Print(Msg::VariableFromArguments, name.c_str(), value.c_str());
        ++count;
    }
    // A sequence of zero-terminated strings, ended by an empty one.
    const std::string section = Profile.ReadSection("VARIABLES", ControlPath);
    size_t start = 0;
    while (start < section.size()) {
        size_t end = section.find('\0', start);
        if (end == std::string::npos) end = section.size();
        if (end == start) break;
        const std::string definition = section.substr(start, end - start);
        start = end + 1;
        if (!VariableList::ParseDefinition(FromControlFile(definition), name, value)) continue;
        Variables.Add(name, value);
        Report.Log(Msg::VariableFromControlFile, name.c_str(), value.c_str());
        Report.Print(Msg::VariableFromControlFile, name.c_str(), value.c_str());
        ++count;
    }
    return count;
}

std::string Blendor::FromControlFile(const std::string& text) const
{
    // The profile functions hand over a UTF-8 file's bytes as they stand (unless they know
    // its mark); the tool's text is Windows-1252 with its notation for other characters.
    bool multiByte = false;
    if (!ControlIsUtf8 || !TextEncoding::ValidUtf8(text, multiByte) || !multiByte) return text;
    return TextEncoding::Utf8ToNames(text);
}

Blendor::LineKind Blendor::KindOfSection(const std::string& name)
{
    if (TextTools::StartsWithNoCase(name, "MERGE")) return LineKind::Merge;
    if (TextTools::StartsWithNoCase(name, "CLASS_INI")) return LineKind::ClassIni;
    if (TextTools::StartsWithNoCase(name, "SETTINGS_INI")) return LineKind::SettingsIni;
    return LineKind::None;
}

void Blendor::ProcessControlFile()
{
    std::string bytes;
    uint32_t error = 0;
    if (!Files.LoadFile(ControlPath, bytes, error)) {
        Report.Error(Msg::ConControlFileError, Msg::LogControlFileError, error, ControlPath.c_str());
        return;
    }
    // As Windows' editors save it: UTF-16, UTF-8 with or without a mark, or Windows-1252,
    // its lines ended by CR LF, LF or CR. Unreadable UTF-16 yields no line, which is said.
    // Characters beyond Windows-1252 stay in the names by their notation.
    std::string text;
    if (!TextEncoding::ToNamesText(bytes, text)) text.clear();
    TextFile control;
    control.EndLinesAtLf(true);
    control.Assign(text);
    LineKind kind = LineKind::None;
    std::string line;
    std::string name;
    while (control.ReadLine(line)) {
        Context.ControlLine = static_cast<unsigned>(control.LineNumber());
        line = TextTools::CutComment(line);
        if (TextTools::SectionHeaderName(line, name)) {
            kind = KindOfSection(name);
            continue;
        }
        if (kind != LineKind::None && line.find(TextEncoding::kNoFit) != std::string::npos) {
            // A byte that is no Windows-1252 character: a file saved as ANSI in another code
            // page, whose names the tool cannot know; a guess would name another file.
            std::string shown = line;
            for (char& c : shown)
                if (c == TextEncoding::kNoFit) c = '?';
            ++LinesDone;
            Report.Error(Msg::ConCharacterNotAnsi, Msg::LogCharacterNotAnsi, Context.ControlLine, shown.c_str());
            continue;
        }
        switch (kind) {
        case LineKind::Merge:
            if (!line.empty()) ++LinesDone;
            RunMergeLine(line);
            break;
        case LineKind::ClassIni:
            ++LinesDone;
            RunClassIniLine(line);
            break;
        case LineKind::SettingsIni:
            ++LinesDone;
            RunSettingsIniLine(line);
            break;
        case LineKind::None:
            break;
        }
    }
    control.Close();
    // A control file that does nothing is most likely not the one meant, or not read as meant.
    if (LinesDone == 0) Report.Error(Msg::ConNoMergeLine, Msg::LogNoMergeLine, ControlPath.c_str());
}

std::optional<MergeLine> Blendor::ValidLine(const std::string& text)
{
    std::optional<std::string> substituted = Variables.Substitute(text);
    if (!substituted) {
        const unsigned limit = static_cast<unsigned>(VariableList::kSubstitutedLimit);
        Report.Error(Msg::ConLineTooLong, Msg::LogLineTooLong, limit, Context.ControlLine);
        return std::nullopt;
    }
    const std::string undefined = Variables.UndefinedReference(*substituted);
    if (!undefined.empty()) {
        // The reference would become part of a path and create a file of that name.
        Report.Error(Msg::ConUndefinedVariable, Msg::LogUndefinedVariable, undefined.c_str(), Context.ControlLine,
                     substituted->c_str());
        return std::nullopt;
    }
    MergeLine line = MergeLine::Parse(*substituted);
    if (!line.IsValid()) {
        line.ReportInvalid(Report);
        Report.CountError();
        return std::nullopt;
    }
    return line;
}

bool Blendor::RunMergeLine(const std::string& text)
{
    if (text.empty()) return false;
    std::optional<MergeLine> valid = ValidLine(text);
    if (!valid) return false;
    MergeLine& line = *valid;
    if (line.Rule)
        Report.Log(Msg::LogStandardMergeWithRule, line.Src->c_str(), line.Dest->c_str(), line.Rule->c_str());
    else
        Report.Log(Msg::LogStandardMergeDefaultRule, line.Src->c_str(), line.Dest->c_str());

    const std::string& base = Context.ProgramDirectory;
    line.Src = PathName::Resolve(base, *line.Src);
    line.Dest = PathName::Resolve(base, *line.Dest);
    if (line.Rule) line.Rule = PathName::Resolve(base, *line.Rule);
    bool tooLong = Context.RejectLongPath(*line.Src);
    tooLong = Context.RejectLongPath(*line.Dest) || tooLong;
    if (line.Rule) tooLong = Context.RejectLongPath(*line.Rule) || tooLong;
    if (tooLong) return false;

    return StandardMerge(Context).Run(line) == StandardMerge::Merged;
}

void Blendor::RunClassIniLine(const std::string& text)
{
    Report.Log(Msg::LogClassIniLine, text.c_str());
    std::optional<MergeLine> valid = ValidLine(text);
    if (!valid) return;
    MergeLine& line = *valid;
    ClassTableMerge(Context).Run(*line.Src, *line.Dest, line.WriteWithIniFunctions);
}

void Blendor::RunSettingsIniLine(const std::string& text)
{
    Report.Log(Msg::LogSettingsIniLine, text.c_str());
    std::optional<MergeLine> valid = ValidLine(text);
    if (!valid) return;
    MergeLine& line = *valid;
    SettingsMerge(Context, [this](const std::string& mergeLine) {
        return RunMergeLine(mergeLine);
    }).Run(*line.Src, *line.Dest);
}
