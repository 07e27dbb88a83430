/*
 * Translates between the text of a class table file and a ClassTable. Load reads the file twice,
 * first for the classes and their comments, then for flags, colours and cursor offsets, which can
 * only be applied to classes already in the table. Settings turns a table into a flat list of
 * section, key and value, and Render builds the whole file text, taking its class sections from
 * that same list. Both writers expect colour pairs already counted, as Load leaves them.
 */
#include "ClassTableFormat.h"

#include <array>
#include <optional>

#include "ClassFlags.h"
#include "TextTools.h"

namespace {

enum class SectionKind { None, ClassId, ClassInfo, Class };

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// A decimal number at the start of the text after blanks; nothing without a digit or
// beyond 32 bits (such an ID would wrap onto another class).
std::optional<uint32_t> LeadingNumber(const std::string& text, size_t start = 0)
{
    while (start < text.size() && TextTools::IsBlank(text[start])) ++start;
    if (start >= text.size() || !IsDigit(text[start])) return std::nullopt;
    uint64_t value = 0;
    for (size_t i = start; i < text.size() && IsDigit(text[i]); ++i) {
        value = value * 10 + static_cast<uint64_t>(text[i] - '0');
        // Checked after each digit, so the 64-bit value cannot overflow however long the digits
        // run. "12abc" gives 12, "4294967296" gives nothing.
        if (value > UINT32_MAX) return std::nullopt;
    }
    return static_cast<uint32_t>(value);
}

// A signed decimal number as the C library reads it: blanks, a sign, digits; 0 without
// digits; held at the ends of the 32-bit range.
int64_t SignedNumber(const std::string& text)
{
    size_t i = 0;
    while (i < text.size() && TextTools::IsBlank(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    int64_t value = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i) {
        value = value * 10 + (text[i] - '0');
        // Held one above the unsigned maximum on every round, so that the next multiplication by
        // ten still fits; callers narrow the result themselves.
        if (value > UINT32_MAX) value = UINT32_MAX + int64_t(1);
    }
    return negative ? -value : value;
}

// Reads hexadecimal after "0x", otherwise a signed decimal, whose negative values wrap: "-1"
// becomes 0xFFFFFFFF. Text without digits gives 0.
uint32_t ColourValue(const std::string& text)
{
    const std::string value = TextTools::TrimLeftBlanks(text);
    if (!TextTools::StartsWithNoCase(value, "0x")) return static_cast<uint32_t>(SignedNumber(value));
    uint64_t colour = 0;
    for (size_t i = 2; i < value.size(); ++i) {
        const char c = TextTools::FoldAscii(value[i]);
        int digit = IsDigit(c) ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : -1;
        // The first character that is no hexadecimal digit ends the number, so trailing blanks do
        // no harm.
        if (digit < 0) break;
        colour = colour * 16 + static_cast<uint64_t>(digit);
        // Once the limit is reached, each further digit exceeds it again, so the colour stays at
        // 0xFFFFFFFF.
        if (colour > UINT32_MAX) colour = UINT32_MAX;
    }
    return static_cast<uint32_t>(colour);
}

int32_t CursorOffset(const std::string& text)
{
    int64_t value = SignedNumber(text);
    // The parsed number can lie outside the signed range, so it is held at the nearer end before
    // the cast.
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(value);
}

// A header only when the line begins with '[' (after blanks), as the profile functions
// read it: a comment or a window title holding "[...]" must not start a section.
bool HeaderName(const std::string& line, std::string& name)
{
    const std::string text = TextTools::TrimLeftBlanks(line);
    if (text.empty() || text[0] != '[') return false;
    return TextTools::SectionHeaderName(text, name);
}

// Sets classId only when the result is Class; otherwise it keeps its former value. A name with
// anything but digits is no class section, so "[51a]" is skipped although LeadingNumber alone
// would read 51 from it.
SectionKind KindOf(const std::string& name, uint32_t& classId)
{
    if (TextTools::EqualsNoCase(name, "CLASSID")) return SectionKind::ClassId;
    if (TextTools::EqualsNoCase(name, "CLASSINFO")) return SectionKind::ClassInfo;
    for (char c : name)
        if (!IsDigit(c)) return SectionKind::None;
    // An empty name passes the digit loop unchecked and stands for class 0, one of the reserved
    // IDs.
    if (name.empty()) {
        classId = 0;
        return SectionKind::Class;
    }
    std::optional<uint32_t> id = LeadingNumber(name);
    if (!id) return SectionKind::None;
    classId = *id;
    return SectionKind::Class;
}

// "key=value" of a CLASSINFO or class section line, its comment cut off.
bool SplitSetting(const std::string& line, std::string& key, std::string& value)
{
    // Without a semicolon, find returns npos and substr takes the whole line.
    const std::string text = line.substr(0, line.find(';'));
    const size_t equals = text.find('=');
    if (equals == std::string::npos) return false;
    key = TextTools::TrimRightSpaces(text.substr(0, equals));
    value = text.substr(equals + 1);
    return true;
}

// Sets one flag on every listed class that the table holds; unknown flag names and IDs are
// skipped. Bits are only ever added, so "ToolBar=51" leaves the other flags of class 51 as they
// were.
void ApplyFlagLine(const std::string& line, ClassTable& table)
{
    std::string name;
    std::string list;
    if (!SplitSetting(line, name, list)) return;
    const ClassFlag* flag = ClassFlags::Find(name);
    if (!flag) return;
    size_t start = 0;
    // The last piece has no comma after it: its end is the list's size, start then becomes one
    // more and the loop ends. Empty pieces, as in "51,,60", hold no number and are passed over.
    while (start <= list.size()) {
        size_t comma = list.find(',', start);
        if (comma == std::string::npos) comma = list.size();
        std::optional<uint32_t> id = LeadingNumber(list.substr(start, comma - start));
        if (id)
            if (ClassRecord* record = table.Find(*id)) record->Flags |= flag->Value;
        start = comma + 1;
    }
}

void ApplyClassSetting(const std::string& line, ClassRecord& record)
{
    std::string key;
    std::string value;
    if (!SplitSetting(line, key, value)) return;
    struct ColourKey {
        const char* Prefix;
        ColourPairs ClassRecord::*Pairs;
        bool Foreground;
    };
    // Pointers to members let one loop serve both sets of pairs. No prefix here is the beginning
    // of another, so the order of the rows does not matter.
    static const ColourKey kColourKeys[] = {
        {"ForegroundColor", &ClassRecord::Colours, true},
        {"BackgroundColor", &ClassRecord::Colours, false},
        {"MarkForegroundColor", &ClassRecord::Marks, true},
        {"MarkBackgroundColor", &ClassRecord::Marks, false},
    };
    for (const ColourKey& colourKey : kColourKeys) {
        if (!TextTools::StartsWithNoCase(key, colourKey.Prefix)) continue;
        std::optional<uint32_t> number = LeadingNumber(key, std::string(colourKey.Prefix).size());
        // A colour needs a number from 0 to 9 after the prefix: "BackgroundColor3" fills slot 3,
        // while "BackgroundColor" and "BackgroundColor10" are ignored.
        if (!number || *number >= ColourPairs::kMax) return;
        ColourPairs& pairs = record.*colourKey.Pairs;
        if (colourKey.Foreground)
            pairs.GiveForeground(*number, ColourValue(value));
        else
            pairs.GiveBackground(*number, ColourValue(value));
        return;
    }
    if (TextTools::StartsWithNoCase(key, "MoveCursorX"))
        record.CursorX = CursorOffset(value);
    else if (TextTools::StartsWithNoCase(key, "MoveCursorY"))
        record.CursorY = CursorOffset(value);
}

// Joins the texts so that ReadClassLine splits them again in the same way; the third may hold
// commas itself because it comes last.
std::string ClassLineValue(const ClassRecord& record)
{
    if (!record.Third.empty()) return record.Name + "," + record.Second + "," + record.Third;
    if (!record.Second.empty()) return record.Name + "," + record.Second;
    return record.Name;
}

bool HasClassSection(const ClassRecord& record)
{
    return record.Colours.Count() > 0 || record.Marks.Count() > 0 || record.CursorX != 0 || record.CursorY != 0;
}

// One ID list per flag, every class (reserved ones too) under each flag it has all bits of.
std::array<std::string, ClassFlags::kCount> FlagLists(const ClassTable& table)
{
    // Slot f belongs to row f of the flag table, and both writers pair them by that index.
    std::array<std::string, ClassFlags::kCount> lists;
    for (const auto& entry : table.Classes()) {
        const uint32_t flags = entry.second.Flags;
        if (flags == 0) continue;
        for (size_t f = 0; f < ClassFlags::kCount; ++f) {
            // Flags 0x1800 put a class under NoSpace, NoSpaceLine and ToolBar; reading the three
            // lists joins them to 0x1800 again.
            if (!ClassFlags::Has(flags, ClassFlags::kTable[f])) continue;
            if (!lists[f].empty()) lists[f] += ',';
            // The map is walked in ascending order, so each list is sorted by ID.
            lists[f] += std::to_string(entry.first);
        }
    }
    return lists;
}

} // namespace

bool ClassTableFormat::ParseClassLine(const std::string& line, ClassRecord& record)
{
    bool idTooLarge = false;
    return ReadClassLine(line, record, idTooLarge);
}

// Splits "ID=name,second,third" into a fresh record. False means no class line, and idTooLarge
// then tells an ID beyond 32 bits from other text such as "MAXCLASSID=60". The record is left
// untouched when the ID cannot be read.
bool ClassTableFormat::ReadClassLine(const std::string& line, ClassRecord& record, bool& idTooLarge)
{
    idTooLarge = false;
    const size_t equals = line.find('=');
    if (equals == std::string::npos) return false;
    const std::string key = TextTools::TrimRightSpaces(line.substr(0, equals));
    std::optional<uint32_t> id = LeadingNumber(key);
    if (!id) {
        // Digits beyond 32 bits: a class line all the same, which must not vanish unseen.
        const std::string digits = TextTools::TrimLeftBlanks(key);
        // As the key begins with a digit, LeadingNumber can only have failed on size. The value
        // must hold more than commas to count: "4294967296=Edit" is noted, "4294967296=,," is not.
        idTooLarge = !digits.empty() && IsDigit(digits[0]) &&
                     TextTools::TrimLeftBlanks(line.substr(equals + 1)).find_first_not_of(',') != std::string::npos;
        return false;
    }
    const std::string value = TextTools::TrimLeftBlanks(line.substr(equals + 1));
    size_t pos = 0;
    // Takes the next text from pos and moves pos to its end. Runs of commas are skipped as one, so
    // ",,A,,B,C,D" gives "A", "B" and "C,D", and no empty text can precede a filled one, which
    // ClassTable's text key relies on.
    auto nextText = [&](bool toTheEnd) {
        while (pos < value.size() && value[pos] == ',') ++pos;
        size_t end = toTheEnd ? value.size() : value.find(',', pos);
        if (end == std::string::npos) end = value.size();
        std::string text = value.substr(pos, end - pos);
        pos = end;
        return text;
    };
    record = ClassRecord();
    record.Id = *id;
    // The three calls share pos and must stay in this order.
    record.Name = nextText(false);
    record.Second = nextText(false);
    record.Third = nextText(true);
    return !record.Name.empty();
}

// Fills the table and returns what was noticed on the way: whether there was any text, whether a
// CLASSID section was seen, and the class lines whose ID was too large.
ClassTableFormat::ReadNotes ClassTableFormat::Load(TextFile& file, ClassTable& table)
{
    ReadNotes notes;
    std::string line;
    std::string name;
    uint32_t classId = 0;
    // Lines before the first header belong to no section in either pass.
    SectionKind kind = SectionKind::None;
    // Comments wait here for the next class line. Lines that are no class, such as MAXCLASSID, do
    // not clear them, so a comment above that line goes to the first class after it.
    std::vector<std::string> pendingComments;
    while (file.ReadLine(line)) {
        if (!TextTools::IsBlankOnly(line)) notes.Text = true;
        if (HeaderName(line, name)) {
            kind = KindOf(name, classId);
            if (kind == SectionKind::ClassId) notes.ClassIdSection = true;
            continue;
        }
        if (kind != SectionKind::ClassId) continue;
        const std::string text = TextTools::TrimLeftBlanks(line);
        if (!text.empty() && text[0] == ';') {
            pendingComments.push_back(text);
            continue;
        }
        ClassRecord record;
        bool idTooLarge = false;
        if (!ReadClassLine(line, record, idTooLarge)) {
            if (idTooLarge) notes.IdsTooLarge.push_back(line);
            continue;
        }
        // Attached before Insert and whatever its result: for a repeated ID, the comments join
        // those of the class that came first.
        for (const std::string& comment : pendingComments) table.AddComment(record.Id, comment);
        pendingComments.clear();
        table.Insert(record);
    }

    // The second pass starts from the top because CLASSINFO or a class section may stand before
    // CLASSID in the file.
    file.Rewind();
    kind = SectionKind::None;
    ClassRecord* current = nullptr;
    while (file.ReadLine(line)) {
        if (HeaderName(line, name)) {
            kind = KindOf(name, classId);
            // Null for an ID not in the table, which makes the lines of that section pass unused.
            // The pointer stays valid because this pass inserts no class. Reserved IDs are found
            // too, so they can hold colours and offsets.
            current = kind == SectionKind::Class ? table.Find(classId) : nullptr;
            continue;
        }
        if (kind == SectionKind::ClassInfo)
            ApplyFlagLine(line, table);
        else if (current)
            ApplyClassSetting(line, *current);
    }

    // Only now are all colours known, since foreground and background may come in any order and a
    // section may appear twice. Until this step, both counts are 0.
    for (const auto& entry : table.Classes()) {
        ClassRecord& record = *table.Find(entry.first);
        record.Colours.CountGiven();
        record.Marks.CountGiven();
    }
    return notes;
}

std::string ClassTableFormat::Colour(uint32_t colour)
{
    // Zero is written without "0x"; ColourValue reads it back as decimal 0. Other colours get at
    // least six digits, so 255 becomes "0x0000ff".
    if (colour == 0) return "00000000";
    return TextTools::Format("0x%06x", colour);
}

// Lists every setting in file order: CLASSID, CLASSINFO, then the class sections by ascending ID.
// maxClassId is written as given and not checked against the table.
std::vector<ClassTableFormat::Setting> ClassTableFormat::Settings(const ClassTable& table, unsigned maxClassId)
{
    std::vector<Setting> settings;
    settings.push_back({"CLASSID", "MAXCLASSID", std::to_string(maxClassId)});
    for (const auto& entry : table.Classes())
        if (entry.first > ClassTable::kLastReservedId)
            settings.push_back({"CLASSID", std::to_string(entry.first), ClassLineValue(entry.second)});
    const auto lists = FlagLists(table);
    // A flag no class has still gets its key, with an empty value.
    for (size_t f = 0; f < ClassFlags::kCount; ++f)
        settings.push_back({"CLASSINFO", ClassFlags::kTable[f].Name, lists[f]});
    for (const auto& entry : table.Classes()) {
        const ClassRecord& record = entry.second;
        if (!HasClassSection(record)) continue;
        const std::string section = std::to_string(entry.first);
        // Pairs are numbered from 0 without gaps, so CountGiven finds all of them when the file is
        // read again.
        for (unsigned i = 0; i < record.Colours.Count(); ++i) {
            settings.push_back({section, "Foregroundcolor" + std::to_string(i), Colour(record.Colours.Foreground(i))});
            settings.push_back({section, "Backgroundcolor" + std::to_string(i), Colour(record.Colours.Background(i))});
        }
        for (unsigned i = 0; i < record.Marks.Count(); ++i) {
            settings.push_back(
                {section, "MarkForegroundcolor" + std::to_string(i), Colour(record.Marks.Foreground(i))});
            settings.push_back(
                {section, "MarkBackgroundcolor" + std::to_string(i), Colour(record.Marks.Background(i))});
        }
        if (record.CursorX != 0) settings.push_back({section, "MoveCursorX", std::to_string(record.CursorX)});
        if (record.CursorY != 0) settings.push_back({section, "MoveCursorY", std::to_string(record.CursorY)});
    }
    return settings;
}

// Writes CLASSID and CLASSINFO itself, because the comments are not part of the settings list.
// These comments still carry their semicolon from reading, so they are comments again in the new
// file.
std::string ClassTableFormat::Render(const ClassTable& table, unsigned maxClassId, bool mark)
{
    const char* const kEnd = "\r\n";
    std::string text = mark ? TextFile::kMark : "";
    text += "[CLASSID]\r\n\r\nMAXCLASSID=" + std::to_string(maxClassId) + "\r\n\r\n";
    const auto& comments = table.Comments();
    for (const auto& entry : table.Classes()) {
        // Skipping reserved IDs here does not hide their data: their flags and class sections are
        // still written below.
        if (entry.first <= ClassTable::kLastReservedId) continue;
        auto range = comments.equal_range(entry.first);
        for (auto it = range.first; it != range.second; ++it) text += kEnd + it->second + kEnd;
        text += std::to_string(entry.first) + "=" + ClassLineValue(entry.second) + kEnd;
    }
    text += "\r\n[CLASSINFO]\r\n";
    const auto lists = FlagLists(table);
    for (size_t f = 0; f < ClassFlags::kCount; ++f)
        text += std::string(ClassFlags::kTable[f].Name) + "=" + lists[f] + kEnd;
    text += kEnd;
    // The class sections hold the same keys as the profile writes, in the same order.
    std::string section;
    for (const Setting& setting : Settings(table, maxClassId)) {
        if (setting.Section == "CLASSID" || setting.Section == "CLASSINFO") continue;
        // Settings keeps the entries of one section together, so a changed name is enough to start
        // a new header, after a blank line if a section came before.
        if (setting.Section != section) {
            if (!section.empty()) text += kEnd;
            section = setting.Section;
            text += "[" + section + "]" + kEnd;
        }
        text += setting.Key + "=" + setting.Value + kEnd;
    }
    if (!section.empty()) text += kEnd;
    text += kEnd;
    return text;
}
