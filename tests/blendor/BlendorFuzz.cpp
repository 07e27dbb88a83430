// Fuzzes the readers of the merge tool: INI files, rule files and the control file.
// The rules are also applied to a plain list without any index, and both results must
// agree entry for entry; a whole run over in-memory files must not create a path longer
// than the system takes; a settings merge never writes two index entries under one ID.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <vector>

#include "Blendor.h"
#include "CapturingOutput.h"
#include "IniFormat.h"
#include "IniList.h"
#include "MemoryFileSystem.h"
#include "MemoryProfileStore.h"
#include "Reporter.h"
#include "RuleEngine.h"
#include "RuleLine.h"
#include "TextFile.h"
#include "TextTools.h"

namespace {

using Entries = std::vector<IniEntry>;

// Names as the profile functions compare them: ASCII letter case and the blanks around them
// left out, a name of blanks only taken as it stands.
bool EqualsNoCase(const std::string& a, const std::string& b)
{
    // Blanks are cut from both ends and kept inside, so "\tmy key " compares as "my key". With no
    // non-blank character there is nothing to cut to, and the text comes back unchanged: " " and
    // "" stay different names.
    auto name = [](const std::string& text) {
        const size_t first = text.find_first_not_of(" \t");
        if (first == std::string::npos) return text;
        return text.substr(first, text.find_last_not_of(" \t") - first + 1);
    };
    return TextTools::EqualsNoCase(name(a), name(b));
}

// The rules applied by linear search over a vector.
class ReferenceMerge {
public:
    // Changes dest in place and only reads source. A delete rule looks at dest alone; the other
    // actions walk source and look each entry up in dest, so the result depends on the order of
    // both lists.
    static void Apply(const RuleLine& rule, const Entries& source, Entries& dest)
    {
        const RuleScope& scope = rule.Scope;
        if (rule.Action == RuleCommand::Delete) {
            Entries kept;
            for (const IniEntry& e : dest) {
                // The scope narrows by steps: a whole-file rule hits each entry, a section rule
                // compares the section, and an entry rule needs the key to match as well.
                bool hit = scope.Kind == ScopeKind::WholeFile ||
                           (EqualsNoCase(e.Section, scope.SectionName) &&
                            (scope.Kind == ScopeKind::Section || EqualsNoCase(e.Key, scope.KeyName)));
                if (!hit) kept.push_back(e);
            }
            dest = kept;
            return;
        }
        // An entry added here is seen by the later rounds, so a key given twice in source meets
        // its own first copy. With k=1 then k=2 and no k in dest, Replace ends with 2 and an
        // action that does not replace keeps 1.
        for (const IniEntry& e : source) {
            if (scope.Kind != ScopeKind::WholeFile && !EqualsNoCase(e.Section, scope.SectionName)) continue;
            if (scope.Kind == ScopeKind::Entry && !EqualsNoCase(e.Key, scope.KeyName)) continue;
            IniEntry* existing = nullptr;
            // The first match wins. A second entry of the same name further down in dest keeps its
            // value.
            for (IniEntry& d : dest)
                if (EqualsNoCase(d.Section, e.Section) && EqualsNoCase(d.Key, e.Key)) {
                    existing = &d;
                    break;
                }
            if (existing) {
                // The key keeps the spelling it has in dest. Its trailing spaces go once the entry
                // has an equals sign or a value, so a bare line "k " replaced by k=1 ends up under
                // the key "k".
                if (rule.Action == RuleCommand::Replace) {
                    existing->Value = e.Value;
                    existing->Equals = e.Equals;
                    if (existing->Equals || !existing->Value.empty())
                        while (!existing->Key.empty() && existing->Key.back() == ' ') existing->Key.pop_back();
                }
                continue;
            }
            // Entries that stand before the first header go to the very front, one at a time, so a
            // then b from source end up as b, a.
            if (e.Section.empty()) {
                dest.insert(dest.begin(), e);
                continue;
            }
            // The loop runs on to the last entry of the section, not the first: with sections A,
            // B, A a new A entry goes to index 3. Without a match the position stays at the end of
            // the list.
            size_t at = dest.size();
            for (size_t i = 0; i < dest.size(); ++i)
                if (EqualsNoCase(dest[i].Section, e.Section)) at = i + 1;
            // A position before the end can only come from a match; at the end, the last entry has
            // to be compared again to tell a match from a new section. A source entry of [a] thus
            // joins [A] under the spelling [A].
            IniEntry copy = e;
            // Under the header of the entry it follows.
            if (at < dest.size() || (at > 0 && EqualsNoCase(dest[at - 1].Section, e.Section)))
                copy.Section = dest[at - 1].Section;
            dest.insert(dest.begin() + static_cast<long>(at), copy);
        }
    }
};

Entries ToEntries(const IniList& list)
{
    Entries entries;
    list.ForEach([&](const IniEntry& e) { entries.push_back(e); });
    return entries;
}

void Load(const std::string& bytes, IniList& list)
{
    TextFile file;
    file.Assign(bytes);
    IniFormat::Load(file, list);
}

// Compares exactly, unlike the lookups above: a difference in letter case, blanks, order or the
// equals sign counts as a disagreement.
bool Same(const Entries& a, const Entries& b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].Section != b[i].Section || a[i].Key != b[i].Key || a[i].Value != b[i].Value ||
            a[i].Equals != b[i].Equals)
            return false;
    return true;
}

// Both sides start from the same parsed lists, so a disagreement comes from applying the rules and
// not from reading the files. The lists are compared after each rule, which stops the run at the
// first rule that diverges.
void CheckRulesAgainstReference(const std::string& source, const std::string& dest, const std::string& rules)
{
    IniList src, dst;
    Load(source, src);
    Load(dest, dst);
    Entries srcRef = ToEntries(src);
    Entries dstRef = ToEntries(dst);
    CapturingOutput output;
    Reporter report(output);
    RuleEngine engine(report, 1, nullptr, "d.ini");
    TextFile ruleFile;
    ruleFile.Assign(rules);
    std::string line;
    while (ruleFile.ReadLine(line)) {
        RuleLine rule = RuleLine::Parse(line);
        // A line the parser rejects is skipped for both sides, which keeps them in step.
        if (rule.Result != RuleLine::Ok) continue;
        engine.Apply(rule, static_cast<unsigned>(ruleFile.LineNumber()), src, dst);
        ReferenceMerge::Apply(rule, srcRef, dstRef);
        if (!Same(ToEntries(dst), dstRef)) std::abort();
    }
    // The text is dropped; the call puts the merged list through the renderer as well.
    IniFormat::Render(dst);
}

void RunWholeControlFile(const std::string& source, const std::string& dest, const std::string& rules,
                         const std::string& control)
{
    MemoryFileSystem files;
    const std::string dir = "Z:\\p\\";
    files.Files[dir + "ctl.txt"] = control;
    files.Files[dir + "s.ini"] = source;
    files.Files[dir + "d.ini"] = dest;
    files.Files[dir + "r.rul"] = rules;
    files.Folders.insert(dir + "sub\\");
    MemoryProfileStore profile;
    // The length is given because the text holds zero bytes: 7 bytes for the first variable and 8
    // for the second, each with its terminator. V contains its own name and W a wildcard, so
    // fuzzed control lines can reach both expansions.
    profile.Sections["VARIABLES"] = std::string("V=%V%x\0W=sub\\*\0", 15);
    CapturingOutput output;
    Blendor blendor(files, profile, output);
    blendor.Run(dir + "Blendor.exe", {"ctl.txt", "/DR=r.rul", "/DS=s.ini"});
    // 259 characters and the closing zero make up the 260 of MAX_PATH.
    for (const auto& file : files.Files)
        if (file.first.size() > 259) std::abort();
}

// Source and destination read as settings indexes: no two index entries may be written
// under the same ID.
void RunSettingsMerge(const std::string& source, const std::string& dest)
{
    MemoryFileSystem files;
    const std::string dir = "Z:\\p\\";
    files.Files[dir + "ctl.txt"] = "[SETTINGS_INI]\r\nSrc:Settings.ini;Dest:u\\Settings.ini\r\n";
    files.Files[dir + "Settings.ini"] = source;
    files.Files[dir + "u\\Settings.ini"] = dest;
    MemoryProfileStore profile;
    CapturingOutput output;
    Blendor blendor(files, profile, output);
    blendor.Run(dir + "Blendor.exe", {"ctl.txt"});
    std::vector<std::string> keys;
    for (const std::string& call : profile.Calls) {
        // What stands before the first equals sign identifies the entry written; a call without
        // one is compared whole.
        const std::string key = call.substr(0, call.find('='));
        for (const std::string& earlier : keys)
            if (earlier == key) std::abort();
        keys.push_back(key);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    // The strings are cut from the input one after another, so changing their order or limits
    // gives saved inputs another meaning.
    const std::string source = input.ConsumeRandomLengthString(4096);
    const std::string dest = input.ConsumeRandomLengthString(4096);
    const std::string rules = input.ConsumeRandomLengthString(1024);
    const std::string control = input.ConsumeRandomLengthString(8192);
    CheckRulesAgainstReference(source, dest, rules);
    RunWholeControlFile(source, dest, rules, control);
    RunSettingsMerge(source, dest);
    return 0;
}
