/*
 * Checks the engine's merges on drawn inputs: each property builds files with the shapes
 * functions, lets Blendor run on them in memory and judges the resulting files by what the model
 * functions read from them. A property returns an empty string when it holds, otherwise a message
 * that includes the inputs. The three merge properties also merge a second time, which must add
 * nothing new. InterruptedRuns instead stops a run after each of its steps and looks for the
 * user's entries after two further runs. Run ties the file system, profile store and console of
 * such a sequence together.
 */
#include "MergeProperties.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <vector>

#include "Blendor.h"
#include "CapturingOutput.h"
#include "IniModel.h"
#include "MemoryFileSystem.h"
#include "MemoryProfileStore.h"

namespace properties {

namespace {

const std::string kDir = "Z:\\p\\";

std::string Shown(const std::string& bytes)
{
    std::ostringstream out;
    // The unsigned type matters: as a signed char a byte from 0x80 up would be negative, pass for
    // a control character and be printed with leading f digits.
    for (unsigned char c : bytes) {
        if (c == '\r')
            out << "\\r";
        else if (c == '\n')
            out << "\\n\n";
        else if (c < 0x20 || c >= 0x7F)
            out << "\\x" << std::hex << static_cast<int>(c) << std::dec;
        else
            out << c;
    }
    return out.str();
}

std::string Shown(const model::Entry& e)
{
    return "[" + e.Section + "] " + e.Key + (e.Equals ? "=" : "") + e.Value;
}

// The files of one run: given ones in, every file afterwards out.
struct Run {
    MemoryFileSystem Files;
    MemoryProfileStore Profile;
    CapturingOutput Output;

    // Each call is a new start of the program over whatever the last one left: Blendor is made
    // afresh, while files, recorded profile calls and console text stay. The control file is put
    // straight into the map, so it counts neither as a step nor in Writes.
    void Go(const std::string& control)
    {
        Files.Files[kDir + "ctl.txt"] = control;
        Blendor blendor(Files, Profile, Output);
        blendor.Run(kDir + "Blendor.exe", {"ctl.txt"});
    }
    // A missing file gives nullopt and an empty one an empty string, so comparing two results also
    // notices a file that was created or removed.
    std::optional<std::string> File(const std::string& name) const
    {
        auto found = Files.Files.find(kDir + name);
        if (found == Files.Files.end()) return std::nullopt;
        return found->second;
    }
};

std::vector<model::Entry> Sorted(std::vector<model::Entry> entries)
{
    std::sort(entries.begin(), entries.end());
    return entries;
}

// True when the entries of part with a section appear in whole in this order.
bool KeepsOrder(const std::vector<model::Entry>& part, const std::vector<model::Entry>& whole)
{
    // The position only moves forward, so each entry of whole is matched at most once and gaps are
    // allowed: a, c is found in a, b, c, but c, a is not. Values are not compared, since a merge
    // may change them.
    size_t at = 0;
    for (const model::Entry& e : part) {
        if (e.Section.empty()) continue;
        while (at < whole.size() && !(whole[at].Section == e.Section && whole[at].Key == e.Key)) ++at;
        if (at == whole.size()) return false;
        ++at;
    }
    return true;
}

// A name of the pools (Windows-1252) as the readers give it.
std::string Utf8Name(const std::string& name)
{
    std::string utf8;
    model::Decode(name, model::Encoding::Ansi, utf8);
    return utf8;
}

// How many headers each section name has, names compared as the profile functions do.
std::map<std::string, int> Headers(const std::string& bytes, model::Encoding encoding)
{
    std::map<std::string, int> headers;
    std::string text;
    std::string name;
    model::Decode(bytes, encoding, text);
    for (const std::string& line : model::Lines(text))
        if (model::Header(line, name) && !name.empty()) ++headers[model::Fold(model::Name(name))];
    return headers;
}

// StandardMerge draws a kind as a number below 5, so that bound must follow the number of kinds
// here.
enum class RuleKind { Add, Replace, DeleteSection, DeleteEntry, DeleteAll };

std::optional<std::string> MergeOnce(Chooser& c, const std::string& src, const std::optional<std::string>& dest,
                                     const std::string& rule)
{
    // Each merge gets a Run of its own, so a second one sees nothing of the first but the
    // destination passed in. The rule and control files are drawn again on every call.
    Run run;
    run.Files.Files[kDir + "s.ini"] = src;
    if (dest) run.Files.Files[kDir + "d.ini"] = *dest;
    run.Files.Files[kDir + "r.rul"] = shapes::RuleFile(c, rule);
    run.Go(shapes::ControlFile(c, "MERGE", "Src:s.ini;Dest:d.ini;Rule:r.rul"));
    return run.File("d.ini");
}

// What the destination must hold after the rule, read by the model.
std::vector<model::Entry> Expected(RuleKind kind, const std::vector<model::Entry>& source,
                                   const std::vector<model::Entry>& dest, const std::string& slot)
{
    std::vector<model::Entry> expected;
    switch (kind) {
    case RuleKind::Add:
    case RuleKind::Replace: {
        expected = dest;
        // Entries already added count as present for the source lines after them. When the source
        // has a=1 and then a=2 in one section and the destination has neither, Add keeps a=1,
        // while Replace goes on to put 2 in its place. The entry is a copy because its section may
        // be changed below.
        for (model::Entry s : source) {
            auto present = std::find_if(expected.begin(), expected.end(),
                                        [&](const model::Entry& e) { return e.Slot() == s.Slot(); });
            if (present == expected.end()) {
                const std::string section = model::Fold(model::Name(s.Section));
                // The header the entry lands under: that of the section's last entry.
                auto same = std::find_if(expected.rbegin(), expected.rend(), [&](const model::Entry& e) {
                    return model::Fold(model::Name(e.Section)) == section;
                });
                // The search runs backwards: if the destination has entries under [Abc] and later
                // under [ABC], a new one from [abc] is expected under [ABC].
                if (same != expected.rend()) s.Section = same->Section;
                expected.push_back(s);
            } else if (kind == RuleKind::Replace) {
                present->Value = s.Value;
                present->Equals = s.Equals;
                // A line without '=' that gets a value is written "key=value": read back,
                // the key loses the spaces before the '='.
                if (present->Equals || !present->Value.empty())
                    while (!present->Key.empty() && present->Key.back() == ' ') present->Key.pop_back();
            }
        }
        break;
    }
    case RuleKind::DeleteSection:
    case RuleKind::DeleteEntry:
        // For a section the slot ends after the newline, so the comparison builds the same form
        // from the entry's section alone; for a single entry the whole slot must match.
        for (const model::Entry& e : dest) {
            const bool named =
                kind == RuleKind::DeleteSection ? model::Fold(model::Name(e.Section)) + '\n' == slot : e.Slot() == slot;
            if (!named) expected.push_back(e);
        }
        break;
    case RuleKind::DeleteAll:
        break;
    }
    return expected;
}

} // namespace

// The checks go from coarse to fine, and later ones rely on earlier ones. First come the cases in
// which the destination must stay byte for byte as it was, then the encoding, the entries
// regardless of order, the number of headers, the order, and last a second merge.
std::string StandardMerge(Chooser& c)
{
    const std::string src = shapes::Ini(c);
    std::optional<std::string> dest;
    if (!c.Chance(10)) dest = shapes::Ini(c);
    const RuleKind kind = static_cast<RuleKind>(c.Below(5));
    const std::string section = shapes::SectionName(c);
    const std::string key = shapes::KeyName(c);
    std::string rule;
    // The form that Expected compares with: folded section, newline, folded key. Deleting the
    // entry Key of [Abc] gives "abc\nkey"; deleting the section leaves it at "abc\n". The names
    // are converted first because the model's entries are UTF-8.
    std::string slot = model::Fold(model::Name(Utf8Name(section))) + '\n';
    switch (kind) {
    case RuleKind::Add:
        rule = c.Chance(50) ? "[] = add" : "[]=ADD";
        break;
    case RuleKind::Replace:
        rule = c.Chance(50) ? "[] = replace" : "[]\t=Replace";
        break;
    case RuleKind::DeleteSection:
        rule = "[" + section + "] = delete";
        break;
    case RuleKind::DeleteEntry:
        rule = "[" + section + "]." + key + "=delete";
        slot += model::Fold(model::Name(Utf8Name(key)));
        break;
    case RuleKind::DeleteAll:
        // Expected returns an empty list for this rule, so the property ends at the check that the
        // destination was left alone.
        rule = "[]=delete";
        break;
    }
    const std::string inputs = "rule " + rule + "\n--- source\n" + Shown(src) + "\n--- destination\n" +
                               (dest ? Shown(*dest) : std::string("(none)")) + "\n";

    const std::optional<std::string> once = MergeOnce(c, src, dest, rule);
    const model::IniFile s = model::ReadIni(src);
    // An empty destination file has no encoding to keep and is treated like a missing one from
    // here on. The comparisons with dest still tell the two apart.
    const bool destRead = dest && !dest->empty();
    const model::IniFile d = model::ReadIni(destRead ? *dest : "");
    const std::vector<model::Entry> expected = Expected(kind, s.Entries, d.Entries, slot);
    // An emptied list is not written: the file stays as it was, or missing.
    if (expected.empty()) {
        if (once != dest) return "a destination left empty was changed\n" + inputs;
        return std::string();
    }
    // The texts meet in the destination's encoding: a source character that Windows-1252
    // lacks leaves a Windows-1252 destination as it was.
    std::string sourceText;
    model::Decode(src, s.Saved, sourceText);
    const bool ansiDest = d.Saved == model::Encoding::Ansi || d.Saved == model::Encoding::AnsiMark;
    const bool ansiSource = s.Saved == model::Encoding::Ansi || s.Saved == model::Encoding::AnsiMark;
    if (destRead && ansiDest && !ansiSource && !model::FitsAnsi(sourceText)) {
        if (once != dest) return "a destination that cannot hold the source's characters was changed\n" + inputs;
        return std::string();
    }
    if (!once) return "no destination written\n" + inputs;
    const model::Encoding writtenAs = model::EncodingOf(*once);
    // A new destination is Windows-1252 unless the source holds a character beyond it.
    const model::Encoding expectedAs =
        destRead ? d.Saved
                 : (ansiSource || model::FitsAnsi(sourceText) ? model::Encoding::Ansi : model::Encoding::Utf8Mark);
    // Only the mark and UTF-16 are compared, as EncodingOf has to judge an unmarked file by its
    // bytes. Other mix-ups show in the next check, because the file is read there as expectedAs
    // and wrong bytes give different entries.
    if (model::HasMark(writtenAs) != model::HasMark(expectedAs) ||
        (writtenAs == model::Encoding::Utf16) != (expectedAs == model::Encoding::Utf16))
        return "written in another encoding\n--- written\n" + Shown(*once) + "\n" + inputs;
    const model::IniFile o = model::ReadIni(*once, expectedAs);
    // Sorting both sides makes this a comparison of contents in which duplicates still count; the
    // order is checked separately below.
    if (Sorted(o.Entries) != Sorted(expected)) {
        std::string got;
        for (const model::Entry& e : o.Entries) got += Shown(e) + "\n";
        std::string want;
        for (const model::Entry& e : expected) want += Shown(e) + "\n";
        return "entries differ\n--- got\n" + got + "--- expected\n" + want + inputs;
    }
    // The profile functions read only the first section of a name.
    std::map<std::string, int> before = Headers(destRead ? *dest : "", d.Saved);
    // Repeated headers the destination already had may stay, but none may be added: with two
    // before, two pass and three fail. A section new to the file is looked up as 0, and max allows
    // it one header.
    for (const auto& header : Headers(*once, expectedAs))
        if (header.second > std::max(1, before[header.first]))
            return "a second header for section " + header.first + "\n--- written\n" + Shown(*once) + "\n" + inputs;
    // After a deletion only the surviving entries can be looked for. Otherwise all of the
    // destination's entries must still follow one another, with new ones allowed anywhere between
    // them.
    const bool deleting = kind == RuleKind::DeleteSection || kind == RuleKind::DeleteEntry;
    if (!KeepsOrder(deleting ? expected : d.Entries, o.Entries))
        return "order of the destination's entries changed\n--- written\n" + Shown(*once) + "\n" + inputs;
    const std::optional<std::string> twice = MergeOnce(c, src, once, rule);
    if (twice != once)
        return "a second merge changed the file\n--- once\n" + Shown(*once) + "\n--- twice\n" +
               Shown(twice.value_or("(none)")) + "\n" + inputs;
    return std::string();
}

namespace {

bool HasText(const std::string& bytes)
{
    for (const std::string& line : model::Lines(bytes))
        if (line.find_first_not_of(" \t") != std::string::npos) return true;
    return false;
}

// The class of each ID as it counts: the first line with that ID.
std::map<uint64_t, model::ClassLine> ById(const model::ClassFile& file)
{
    std::map<uint64_t, model::ClassLine> classes;
    // emplace leaves an ID that is already in the map untouched, which is what makes the first
    // line count.
    for (const model::ClassLine& line : file.Classes) classes.emplace(line.Id, line);
    return classes;
}

std::optional<std::string> MergeClassTables(const std::string& src, const std::optional<std::string>& dest, Chooser& c)
{
    Run run;
    run.Files.Files[kDir + "s.ini"] = src;
    if (dest) run.Files.Files[kDir + "d.ini"] = *dest;
    run.Go(shapes::ControlFile(c, "CLASS_INI", "Src:s.ini;Dest:d.ini"));
    return run.File("d.ini");
}

} // namespace

// No complete expected table is built here. The result has to keep a set of promises instead:
// unique IDs, the destination's classes unchanged under their IDs, their flags kept, every source
// class in range present under some ID, and the same bytes after a second merge.
std::string ClassTableMerge(Chooser& c)
{
    const std::string src = shapes::ClassTable(c, true);
    std::optional<std::string> dest;
    if (!c.Chance(10)) dest = shapes::ClassTable(c, true);
    const std::string inputs =
        "--- source\n" + Shown(src) + "\n--- destination\n" + (dest ? Shown(*dest) : std::string("(none)")) + "\n";
    const std::optional<std::string> once = MergeClassTables(src, dest, c);

    const model::ClassFile d = model::ReadClassTable(dest.value_or(""));
    const model::ClassFile s = model::ReadClassTable(src);
    // IDs are held in 64 bits, so 4294967296 is seen as too large instead of wrapping to 0. One
    // such ID in the destination, or text without a class ID section, means the file must come
    // back unchanged.
    bool idTooLarge = false;
    for (const model::ClassLine& line : d.Classes) idTooLarge = idTooLarge || line.Id > UINT32_MAX;
    if (dest && ((HasText(*dest) && !d.ClassIdSection) || idTooLarge)) {
        if (once != dest) return "a destination that must be kept was changed\n" + inputs;
        return std::string();
    }
    if (!once) return "no destination written\n" + inputs;
    const model::ClassFile o = model::ReadClassTable(*once);
    const std::string written = "--- written\n" + Shown(*once) + "\n";
    if (o.Mark != d.Mark) return "byte-order mark " + std::string(o.Mark ? "gained" : "lost") + "\n" + inputs;
    std::set<uint64_t> ids;
    for (const model::ClassLine& line : o.Classes)
        if (!ids.insert(line.Id).second)
            return "two classes share ID " + std::to_string(line.Id) + "\n" + written + inputs;
    // The IDs have just been shown to be unique, so no written line is hidden in this map.
    const std::map<uint64_t, model::ClassLine> out = ById(o);
    for (const auto& entry : ById(d)) {
        // IDs up to 50 are reserved and promise nothing, so the merge may change or drop them. The
        // source loop below skips them as well.
        if (entry.first <= 50) continue;
        auto kept = out.find(entry.first);
        if (kept == out.end() || kept->second.Texts[0] != entry.second.Texts[0] ||
            kept->second.Texts[1] != entry.second.Texts[1] || kept->second.Texts[2] != entry.second.Texts[2])
            return "destination class " + std::to_string(entry.first) + " lost or changed\n" + written + inputs;
        auto flags = d.Flags.find(entry.first);
        if (flags != d.Flags.end()) {
            auto now = o.Flags.find(entry.first);
            const uint32_t has = now == o.Flags.end() ? 0 : now->second;
            // Bits may be added but not lost: with 5 in the destination, 7 passes and 4 fails,
            // since 4 & 5 is 4. A class without a flags entry in the result counts as 0.
            if ((has & flags->second) != flags->second)
                return "flags of class " + std::to_string(entry.first) + " lost\n" + written + inputs;
        }
    }
    // A source class may have been given another ID in the destination, so it is looked for by its
    // folded texts alone.
    std::set<std::string> texts;
    for (const auto& entry : out) texts.insert(entry.second.Folded());
    for (const auto& entry : ById(s)) {
        if (entry.first <= 50 || entry.first > UINT32_MAX) continue;
        if (!texts.count(entry.second.Folded()))
            return "source class " + std::to_string(entry.first) + " missing\n" + written + inputs;
    }
    const std::optional<std::string> twice = MergeClassTables(src, once, c);
    if (twice != once)
        return "a second merge changed the table\n" + written + "--- twice\n" + Shown(twice.value_or("(none)")) + "\n" +
               inputs;
    return std::string();
}

namespace {

const std::string kSource = kDir + "neu\\";
const std::string kDest = kDir + "user\\";

std::string SettingsFile(const std::string& folder, uint64_t id)
{
    // Pads to ten digits, enough for any 32-bit ID: 7 becomes SETTING_0000000007.INI. A longer
    // number must not be passed, because the unsigned subtraction would wrap.
    std::string digits = std::to_string(id);
    return folder + "ProgramSetting\\SETTING_" + std::string(10 - digits.size(), '0') + digits + ".INI";
}

struct IndexWrite {
    std::string Key;
    std::string Value;
};

// "write [CLASSID] key=value in file" as the profile store recorded it.
std::vector<IndexWrite> IndexWrites(const MemoryProfileStore& profile)
{
    std::vector<IndexWrite> writes;
    for (const std::string& call : profile.Calls) {
        const std::string prefix = "write [CLASSID] ";
        const size_t equals = call.find('=');
        const size_t in = call.rfind(" in ");
        if (call.compare(0, prefix.size(), prefix) != 0 || equals == std::string::npos || in == std::string::npos)
            continue;
        writes.push_back(
            {call.substr(prefix.size(), equals - prefix.size()), call.substr(equals + 1, in - equals - 1)});
    }
    return writes;
}

// The index as the profile functions leave it after the writes: a key that is there gets
// its new value, another one a line at the end of the section.
std::string Apply(const std::string& index, const std::vector<IndexWrite>& writes)
{
    std::vector<std::string> lines = model::Lines(index);
    for (const IndexWrite& write : writes) {
        bool inSection = false;
        size_t end = lines.size();
        bool done = false;
        std::string name;
        for (size_t i = 0; i < lines.size() && !done; ++i) {
            if (model::Header(lines[i], name)) {
                // The header after the section marks where a new key belongs. If the section is
                // the last one, end keeps its first value, past the last line.
                if (inSection) end = i;
                inSection = model::Fold(name) == "classid";
                continue;
            }
            const size_t equals = lines[i].find('=');
            if (inSection && equals != std::string::npos &&
                model::Fold(lines[i].substr(0, equals)) == model::Fold(write.Key)) {
                lines[i] = write.Key + "=" + write.Value;
                done = true;
            }
        }
        if (done) continue;
        bool hasSection = false;
        for (const std::string& line : lines)
            hasSection = hasSection || (model::Header(line, name) && model::Fold(name) == "classid");
        if (!hasSection) {
            lines.push_back("[CLASSID]");
            // The header just added made the list longer, so the insert position has to be taken
            // again or the key would land above it.
            end = lines.size();
        }
        lines.insert(lines.begin() + static_cast<long>(end), write.Key + "=" + write.Value);
    }
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

} // namespace

// The profile store is not given the file system here, so writes to the index are only recorded
// and the index file itself does not change through them. The checks therefore combine two
// sources: the recorded calls for the index, and the Writes counts for the settings files.
std::string SettingsMerge(Chooser& c)
{
    std::vector<uint32_t> destIds;
    std::vector<uint32_t> srcIds;
    std::optional<std::string> destIndex;
    if (!c.Chance(10)) destIndex = shapes::Index(c, destIds);
    const std::string srcIndex = shapes::Index(c, srcIds);

    Run run;
    if (destIndex) run.Files.Files[kDest + "Settings.ini"] = *destIndex;
    run.Files.Files[kSource + "Settings.ini"] = srcIndex;
    for (uint32_t id : srcIds)
        if (c.Chance(90)) {
            std::string text = shapes::Ini(c);
            const std::string more = "\r\n[Quelle]\r\nk=1\r\n";
            // One that Windows-1252 cannot hold is kept from a destination in it: not here.
            std::string decoded;
            model::Decode(text, model::EncodingOf(text), decoded);
            if (!model::FitsAnsi(decoded)) text.clear();
            // The extra section has to be in the same encoding as the text before it. Encoded
            // UTF-16 starts with a two-byte mark, which substr(2) removes so that it does not end
            // up in the middle of the file.
            const bool utf16 = model::EncodingOf(text) == model::Encoding::Utf16;
            run.Files.Files[SettingsFile(kSource, id)] =
                text + (utf16 ? model::Encode(more, model::Encoding::Utf16).substr(2) : more);
        }
    for (uint32_t id : destIds)
        if (c.Chance(50)) run.Files.Files[SettingsFile(kDest, id)] = "[Ziel]\r\nalt=1\r\n";
    // Up to two files with IDs from 0 to 15, which may have no entry in the index. They set up the
    // case checked below, where a file must not be taken over. A draw can also hit a file made
    // above and replace its text.
    for (unsigned n = c.Below(3); n > 0; --n) run.Files.Files[SettingsFile(kDest, c.Below(16))] = "[Fremd]\r\nx=1\r\n";
    const std::map<std::string, std::string> before = run.Files.Files;
    const std::string control = "[SETTINGS_INI]\r\nSrc:neu\\Settings.ini;Dest:user\\Settings.ini\r\n";
    run.Go(control);

    const std::string inputs = "--- source index\n" + Shown(srcIndex) + "\n--- destination index\n" +
                               (destIndex ? Shown(*destIndex) : std::string("(none)")) + "\n";
    const std::vector<model::IndexEntry> dest = model::ReadIndex(destIndex.value_or(""));
    std::map<uint64_t, model::IndexEntry> firstById; // the entry the profile functions read
    for (const model::IndexEntry& entry : dest) firstById.emplace(entry.Id, entry);
    const std::vector<IndexWrite> writes = IndexWrites(run.Profile);
    for (const IndexWrite& write : writes) {
        // Writing an entry again with the same texts is fine: with 7=a,b in the index, 7=a,b
        // passes and 7=c,d fails. An entry that lacks its second text may not be written over at
        // all.
        auto held = firstById.find(std::stoull(write.Key));
        if (held != firstById.end() &&
            (!held->second.HasSecond || held->second.First + "," + held->second.Second != write.Value))
            return "entry " + write.Key + "=" + write.Value + " written over another program's\n" + inputs;
    }
    for (const auto& written : run.Files.Writes) {
        // 15 is the length of "ProgramSetting\", so only files in the destination's settings
        // folder pass. Temporary files are skipped next, as only final names matter.
        if (written.first.compare(0, kDest.size() + 15, kDest + "ProgramSetting\\") != 0) continue;
        if (written.first.find(".~blendor") != std::string::npos) continue;
        // A second write would mean that two programs of the source were merged into the same
        // file.
        if (written.second > 1) return written.first + " written twice\n" + inputs;
        if (!before.count(written.first)) continue;
        // The last 14 characters are the ten digits and ".INI": SETTING_0000000012.INI gives
        // 0000000012, read as 12. A file that was there before may only be written if the index
        // had a full entry for its ID, from 2 upwards.
        const std::string name = written.first.substr(written.first.size() - 14, 10);
        const uint64_t id = std::stoull(name);
        bool entered = false;
        for (const model::IndexEntry& entry : dest)
            entered = entered || (entry.Id == id && entry.Id >= 2 && entry.HasSecond);
        if (!entered) return written.first + " taken over without an index entry\n" + inputs;
    }
    std::set<std::string> entered;
    for (const IndexWrite& write : writes) entered.insert(write.Value);
    std::map<std::string, uint64_t> lastByTexts; // several source entries of one program: the last counts
    for (const model::IndexEntry& entry : model::ReadIndex(srcIndex))
        if (entry.Id != 0 && entry.HasSecond) lastByTexts[entry.First + "," + entry.Second] = entry.Id;
    for (const auto& program : lastByTexts) {
        // A program without a settings file in the source need not be entered. Any other must
        // appear among the writes of this run, even if the destination's index already had it.
        if (!before.count(SettingsFile(kSource, program.second))) continue;
        if (!entered.count(program.first)) return "program " + program.first + " not entered\n" + inputs;
    }

    // The second merge finds every program in the index that the first wrote.
    const std::string updated = Apply(destIndex.value_or(""), writes);
    // A new store drops the recorded calls, so IndexWrites below sees those of the second run
    // only. The index is then put in place by hand, since the first run merely recorded its
    // changes to it.
    run.Profile = MemoryProfileStore();
    run.Files.Files[kDest + "Settings.ini"] = updated;
    run.Go(control);
    const std::vector<model::IndexEntry> again = model::ReadIndex(updated);
    for (const IndexWrite& write : IndexWrites(run.Profile)) {
        const uint64_t id = std::stoull(write.Key);
        bool held = false;
        for (const model::IndexEntry& entry : again)
            held = held || (entry.Id == id && entry.HasSecond && entry.First + "," + entry.Second == write.Value);
        if (!held)
            return "a second merge added " + write.Key + "=" + write.Value + "\n--- index\n" + Shown(updated) + inputs;
    }
    return std::string();
}

namespace {

// The profile kinds write through the profile functions: each change is a step of its own
// (and so is each entry the settings merge writes into an index).
enum class Interrupted { Standard, HardLinked, ClassTable, Settings, StandardProfile, ClassTableProfile };

// The starting point of a run, kept apart from Run so that every stopped run can begin again from
// the same files and links.
struct Scene {
    Interrupted Kind;
    std::map<std::string, std::string> Files;
    std::vector<std::set<std::string>> HardLinks;
    std::string Control;
    std::string Inputs; // shown with a failure
};

Scene MakeScene(Chooser& c)
{
    Scene scene;
    // The draw reaches only the first five kinds; ClassTableProfile has to stay last in the enum,
    // as it is chosen solely by the line below.
    scene.Kind = static_cast<Interrupted>(c.Below(5));
    // A class table through the profile functions is written whole at every run, one step a
    // class: dozens of steps of three runs each. It stands for one table in twenty.
    if (scene.Kind == Interrupted::ClassTable && c.Chance(5)) scene.Kind = Interrupted::ClassTableProfile;
    switch (scene.Kind) {
    case Interrupted::Standard:
    case Interrupted::StandardProfile:
    case Interrupted::HardLinked: {
        scene.Files[kDir + "s.ini"] = shapes::Ini(c) + "\r\n[Neu]\r\nneu=1\r\n";
        scene.Files[kDir + "d.ini"] = shapes::Ini(c) + "\r\n[Benutzer]\r\nwert=1\r\n";
        scene.Files[kDir + "r.rul"] = shapes::RuleFile(c, c.Chance(50) ? "[] = add" : "[] = replace");
        if (scene.Kind == Interrupted::HardLinked) {
            // The file system keeps contents under each name, so both names must start with the
            // same bytes before they are grouped as one file.
            scene.Files[kDir + "zweit.ini"] = scene.Files[kDir + "d.ini"];
            scene.HardLinks.push_back({kDir + "d.ini", kDir + "zweit.ini"});
        }
        const std::string flags = scene.Kind == Interrupted::StandardProfile ? ";Flags:WriteWithIniFunctions" : "";
        scene.Control = shapes::ControlFile(c, "MERGE", "Src:s.ini;Dest:d.ini;Rule:r.rul" + flags);
        break;
    }
    case Interrupted::ClassTable:
    case Interrupted::ClassTableProfile: {
        scene.Files[kDir + "s.ini"] = shapes::ClassTable(c, false);
        scene.Files[kDir + "d.ini"] = shapes::ClassTable(c, false);
        const std::string flags = scene.Kind == Interrupted::ClassTableProfile ? ";Flags:WriteWithIniFunctions" : "";
        scene.Control = shapes::ControlFile(c, "CLASS_INI", "Src:s.ini;Dest:d.ini" + flags);
        break;
    }
    case Interrupted::Settings: {
        std::vector<uint32_t> destIds;
        std::vector<uint32_t> srcIds;
        scene.Files[kDest + "Settings.ini"] = shapes::Index(c, destIds);
        scene.Files[kSource + "Settings.ini"] = shapes::Index(c, srcIds);
        for (uint32_t id : srcIds) scene.Files[SettingsFile(kSource, id)] = shapes::Ini(c) + "\r\n[Quelle]\r\nk=1\r\n";
        for (uint32_t id : destIds)
            if (c.Chance(70)) scene.Files[SettingsFile(kDest, id)] = shapes::Ini(c) + "\r\n[Ziel]\r\nalt=1\r\n";
        scene.Control = "[SETTINGS_INI]\r\nSrc:neu\\Settings.ini;Dest:user\\Settings.ini\r\n";
        break;
    }
    }
    for (const auto& file : scene.Files) scene.Inputs += "--- " + file.first + "\n" + Shown(file.second) + "\n";
    return scene;
}

// The user's files before the first run: the destinations a merge writes.
std::vector<std::string> UsersFiles(const Scene& scene)
{
    std::vector<std::string> paths;
    for (const auto& file : scene.Files) {
        const std::string& path = file.first;
        // The destination's index is not followed, only the settings files in the folder beside
        // it.
        const bool settingsFile = path.compare(0, kDest.size() + 15, kDest + "ProgramSetting\\") == 0;
        if (path == kDir + "d.ini" || path == kDir + "zweit.ini" || settingsFile) paths.push_back(path);
    }
    return paths;
}

// What of the user's file must be found afterwards: entries by section and key (letter
// case folded), or classes above the reserved ones by their texts.
std::set<std::string> Held(Interrupted kind, const std::string& bytes)
{
    // Values are left out on purpose of the comparison: a merge may replace them, and only a
    // vanished entry counts as lost. A class table without its ID section gives an empty set,
    // which any file covers.
    std::set<std::string> held;
    if (kind == Interrupted::ClassTable || kind == Interrupted::ClassTableProfile) {
        const model::ClassFile table = model::ReadClassTable(bytes);
        if (!table.ClassIdSection) return held;
        for (const auto& line : ById(table))
            if (line.first > 50 && line.first <= UINT32_MAX) held.insert(line.second.Folded());
        return held;
    }
    for (const model::Entry& e : model::ReadIni(bytes).Entries)
        if (!e.Section.empty()) held.insert(e.Slot());
    return held;
}

bool Covers(const std::set<std::string>& whole, const std::set<std::string>& part)
{
    // includes needs both ranges sorted, which sets are. An empty part is covered by anything.
    return std::includes(whole.begin(), whole.end(), part.begin(), part.end());
}

// The first run stopped after the step; the two runs after it whole. Empty when fine.
std::string StopAt(const Scene& scene, unsigned step)
{
    Run run;
    run.Files.Files = scene.Files;
    run.Files.HardLinks = scene.HardLinks;
    run.Files.StopAfter = step;
    // The pointer leads into this same Run, so a copy of it would go on changing the files of the
    // first.
    run.Profile.Files = &run.Files;
    // The exception passes through Blendor and ends that run; the files stay as the step left
    // them, and the next run starts from there.
    try {
        run.Go(scene.Control);
    } catch (const MemoryFileSystem::Stopped&) {
    }
    run.Files.StopAfter = 0;
    run.Go(scene.Control);
    // The second run may still repair or finish something. The third is the one judged, so its
    // starting files are kept and the console is cleared to hold its messages alone.
    const std::map<std::string, std::string> beforeLast = run.Files.Files;
    run.Output.Console.clear();
    run.Go(scene.Control);
    const std::string& said = run.Output.Console;

    for (const std::string& path : UsersFiles(scene)) {
        const std::set<std::string> had = Held(scene.Kind, scene.Files.at(path));
        auto now = run.Files.Files.find(path);
        if (now != run.Files.Files.end() && Covers(Held(scene.Kind, now->second), had)) continue;
        // Left as it is, with a message naming the file that holds the user's settings.
        std::map<std::string, std::string> after = run.Files.Files;
        // The log is left out on both sides, as writing it does not count as a change to the
        // user's files.
        after.erase(kDir + "ctl.log");
        std::map<std::string, std::string> before = beforeLast;
        before.erase(kDir + "ctl.log");
        bool named = false;
        for (const auto& file : after)
            named = named || (said.find(file.first) != std::string::npos && file.first != path &&
                              Covers(Held(scene.Kind, file.second), had));
        // A file that lacks entries is accepted only if all of this holds: the last run changed
        // nothing, its console names another file that still has every entry, and the message
        // carries a "!".
        if (after == before && named && said.find("!") != std::string::npos) continue;
        std::string files;
        for (const auto& file : run.Files.Files) files += "--- " + file.first + "\n" + Shown(file.second) + "\n";
        return path + " lost settings after a run stopped at step " + std::to_string(step) + "\n--- console\n" + said +
               "\n--- files afterwards\n" + files + "--- inputs\n" + scene.Inputs;
    }
    // A hard-linked destination is still one file.
    if (scene.Kind == Interrupted::HardLinked && run.Files.Files[kDir + "d.ini"] != run.Files.Files[kDir + "zweit.ini"])
        return "the names of a hard-linked destination differ after a stop at step " + std::to_string(step) + "\n" +
               scene.Inputs;
    // 9 is the length of ".~blendor"; testing the size first keeps the subtraction from wrapping
    // on a short path.
    for (const auto& file : run.Files.Files)
        if (file.first.size() > 9 && file.first.compare(file.first.size() - 9, 9, ".~blendor") == 0)
            return "temporary file " + file.first + " left after a stop at step " + std::to_string(step) + "\n" +
                   scene.Inputs;
    return std::string();
}

} // namespace

// An undisturbed run first counts the steps, then the scene is played once for each of them with a
// stop there. This relies on a run taking the same steps whenever it starts from the same files.
// The last step is included, so a stop after all the writing is tried too.
std::string InterruptedRuns(Chooser& c)
{
    const Scene scene = MakeScene(c);
    Run whole;
    whole.Files.Files = scene.Files;
    whole.Files.HardLinks = scene.HardLinks;
    whole.Profile.Files = &whole.Files;
    whole.Go(scene.Control);
    const unsigned steps = whole.Files.Steps;
    for (unsigned step = 1; step <= steps; ++step) {
        const std::string failure = StopAt(scene, step);
        if (!failure.empty()) return failure;
    }
    return std::string();
}

} // namespace properties
