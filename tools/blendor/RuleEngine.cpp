#include "RuleEngine.h"

#include "Messages.h"
#include "TextTools.h"

RuleEngine::RuleEngine(Reporter& report, unsigned controlLine, ProfileStore* profile, std::string destinationPath)
    : Report(report), ControlLine(controlLine), Profile(profile), DestinationPath(std::move(destinationPath))
{
}

void RuleEngine::Apply(const RuleLine& rule, unsigned ruleLine, const IniList& source, IniList& destination)
{
    RuleLineNumber = ruleLine;
    if (rule.Action == RuleCommand::Delete) {
        Delete(rule.Scope, destination);
        return;
    }
    // Each selected source entry meets the destination as the ones before it left it.
    auto handle = [&](const IniEntry& entry) {
        if (rule.Action == RuleCommand::Add)
            Add(entry, destination);
        else
            Replace(entry, destination);
    };
    switch (rule.Scope.Kind) {
    case ScopeKind::WholeFile:
        source.ForEach(handle);
        break;
    case ScopeKind::Section:
        source.ForEachInSection(rule.Scope.SectionName, handle);
        break;
    case ScopeKind::Entry:
        source.ForEachWithKey(rule.Scope.SectionName, rule.Scope.KeyName, handle);
        break;
    }
}

void RuleEngine::Add(const IniEntry& entry, IniList& destination)
{
    if (destination.Contains(entry.Section, entry.Key)) return;
    if (!entry.Section.empty()) {
        InsertIntoSection(entry, destination);
        return;
    }
    destination.PushFront(entry);
    Report.Log(Msg::TraceAddNoSection, ControlLine, RuleLineNumber, entry.Section.c_str(), entry.Key.c_str());
}

void RuleEngine::Replace(const IniEntry& entry, IniList& destination)
{
    if (IniEntry* existing = destination.FindFirst(entry.Section, entry.Key)) {
        Report.Log(Msg::TraceReplaced, ControlLine, RuleLineNumber, existing->Section.c_str(), existing->Key.c_str());
        existing->Value = entry.Value;
        existing->Equals = entry.Equals;
        // A line without '=' that gets a value is written as the reader would read it back.
        if (existing->Equals || !existing->Value.empty()) existing->Key = TextTools::TrimRightSpaces(existing->Key);
        WriteThroughProfile(*existing);
        return;
    }
    if (!entry.Section.empty()) {
        InsertIntoSection(entry, destination);
        return;
    }
    destination.PushFront(entry);
    Report.Log(Msg::TraceReplaceNoSection, ControlLine, RuleLineNumber, entry.Section.c_str(), entry.Key.c_str());
}

void RuleEngine::InsertIntoSection(const IniEntry& entry, IniList& destination)
{
    // Under the destination's own header: a second one of another spelling is a section the
    // profile functions never read.
    IniEntry copy = entry;
    if (const std::string* spelling = destination.SectionSpelling(entry.Section)) copy.Section = *spelling;
    WriteThroughProfile(copy);
    Report.Log(Msg::TraceInserted, ControlLine, RuleLineNumber, copy.Section.c_str(), copy.Key.c_str());
    destination.InsertIntoSection(std::move(copy));
}

void RuleEngine::Delete(const RuleScope& scope, IniList& destination)
{
    // Entries without a section never reach the file through the profile functions.
    const bool throughProfile = Profile && !destination.Empty() && !scope.SectionName.empty();
    switch (scope.Kind) {
    case ScopeKind::WholeFile:
        destination.Clear();
        break;
    case ScopeKind::Section:
        if (throughProfile) ReportProfileFailure(Profile->DeleteSection(scope.SectionName, DestinationPath));
        destination.RemoveSection(scope.SectionName, [&](const IniEntry& removed) {
            Report.Log(Msg::TraceDeleteSection, ControlLine, RuleLineNumber, removed.Section.c_str(),
                       removed.Key.c_str());
        });
        break;
    case ScopeKind::Entry:
        if (throughProfile) ReportProfileFailure(Profile->DeleteKey(scope.SectionName, scope.KeyName, DestinationPath));
        destination.RemoveEntry(scope.SectionName, scope.KeyName);
        break;
    }
}

void RuleEngine::WriteThroughProfile(const IniEntry& entry)
{
    // "Key=" is a value too: the profile functions write it back as "Key=".
    if (!Profile || entry.Section.empty() || entry.Key.empty() || (entry.Value.empty() && !entry.Equals)) return;
    ReportProfileFailure(Profile->WriteKey(entry.Section, entry.Key, entry.Value, DestinationPath));
}

void RuleEngine::ReportProfileFailure(uint32_t error)
{
    // A change the system refused (a read-only file, say) must not look as if it were done.
    if (error == 0) {
        FileChanged = true;
        return;
    }
    Report.Error(Msg::ConIniWriteError, Msg::LogIniWriteError, error, DestinationPath.c_str());
}
