/*
 * Turns file bytes into plain values and converts text between encodings. For an INI file,
 * EncodingOf picks the encoding, Decode gives UTF-8, Lines splits it, and Header tells section
 * lines from entries. Class tables and indexes go to Lines as raw bytes, without decoding. The
 * functions share only constant tables, so calls do not affect each other. Decode drops the mark
 * without looking at it, so its encoding must come from EncodingOf or otherwise fit the bytes.
 */
#include "IniModel.h"

#include <functional>
#include <vector>
#include <tuple>

namespace model {

// Bytes from 0x80 up pass unchanged, so a multi-byte UTF-8 sequence stays whole and letters such
// as \xC3\x84 and \xC3\xA4 remain different.
std::string Fold(const std::string& text)
{
    std::string folded;
    folded.reserve(text.size());
    for (unsigned char c : text) folded += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return folded;
}

std::string Trim(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::string Name(const std::string& text)
{
    const std::string trimmed = Trim(text);
    return trimmed.empty() ? text : trimmed;
}

namespace {

// Windows-1252 from 0x80 to 0x9F; 0 where it has no character.
const unsigned kCp1252[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
                              0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                              0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Appends one code point as UTF-8: a lead byte, then six bits per following byte. 0x20AC becomes
// E2 (0xE0 | 2), 82 (0x80 | 0x02) and AC (0x80 | 0x2C). Surrogates are not checked here, so Decode
// has to pair them first.
void Put(std::string& out, unsigned cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
        return;
    }
    if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
    } else {
        if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        }
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    }
    out += static_cast<char>(0x80 | (cp & 0x3F));
}

// The code points of strict UTF-8, or false.
bool CodePoints(const std::string& text, std::vector<unsigned>& points)
{
    // On failure the points read before the bad byte stay in the vector.
    points.clear();
    for (size_t i = 0; i < text.size();) {
        const unsigned char b = static_cast<unsigned char>(text[i]);
        // The lead byte's high bits give the length; 0 means a stray continuation byte or a lead
        // beyond four bytes.
        const size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > text.size()) return false;
        // The mask drops the length bits: 0x1F, 0x0F and 0x07 for two, three and four bytes.
        unsigned cp = n == 1 ? b : b & (0x7F >> n);
        for (size_t k = 1; k < n; ++k) {
            const unsigned char t = static_cast<unsigned char>(text[i + k]);
            if ((t & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (t & 0x3F);
        }
        // The least code point each length may carry, indexed by length. It rejects overlong
        // forms: C0 80 decodes to 0, which is below 0x80.
        const unsigned least[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < least[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000)) return false;
        points.push_back(cp);
        i += n;
    }
    return true;
}

std::string FromAnsi(const std::string& bytes)
{
    std::string out;
    // A byte without a table character, such as 0x81, becomes the code point of the same number,
    // as do the bytes from 0xA0 up.
    for (unsigned char b : bytes) Put(out, b >= 0x80 && b < 0xA0 && kCp1252[b - 0x80] ? kCp1252[b - 0x80] : b);
    return out;
}

} // namespace

Encoding EncodingOf(const std::string& bytes)
{
    // Tested first because 0xFF cannot occur in UTF-8.
    if (bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE') return Encoding::Utf16;
    std::vector<unsigned> points;
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0)
        return CodePoints(bytes.substr(3), points) ? Encoding::Utf8Mark : Encoding::AnsiMark;
    // Pure ASCII, and an empty file too, counts as Ansi: the bytes are the same either way, so
    // only a code point from 0x80 up shows UTF-8.
    if (!CodePoints(bytes, points)) return Encoding::Ansi;
    for (unsigned cp : points)
        if (cp >= 0x80) return Encoding::Utf8;
    return Encoding::Ansi;
}

bool HasMark(Encoding encoding)
{
    return encoding != Encoding::Ansi && encoding != Encoding::Utf8;
}

// The marked encodings need at least their three mark bytes, or substr throws. UTF-8 is copied
// unchecked. When UTF-16 fails, utf8 keeps what was converted before the bad unit.
bool Decode(const std::string& bytes, Encoding encoding, std::string& utf8)
{
    utf8.clear();
    switch (encoding) {
    case Encoding::Ansi:
        utf8 = FromAnsi(bytes);
        return true;
    case Encoding::AnsiMark:
        utf8 = FromAnsi(bytes.substr(3));
        return true;
    case Encoding::Utf8:
        utf8 = bytes;
        return true;
    case Encoding::Utf8Mark:
        utf8 = bytes.substr(3);
        return true;
    case Encoding::Utf16:
        break;
    }
    if (bytes.size() % 2 != 0) return false;
    for (size_t i = 2; i < bytes.size(); i += 2) {
        unsigned unit = static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8);
        // A high surrogate with no room for a second unit falls through to the next test and fails
        // there.
        if (unit >= 0xD800 && unit < 0xDC00 && i + 3 < bytes.size()) {
            const unsigned low =
                static_cast<unsigned char>(bytes[i + 2]) | (static_cast<unsigned char>(bytes[i + 3]) << 8);
            if (low < 0xDC00 || low >= 0xE000) return false;
            // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
            i += 2;
        } else if (unit >= 0xD800 && unit < 0xE000) {
            return false;
        }
        Put(utf8, unit);
    }
    return true;
}

namespace {
// The Windows-1252 byte of a code point, or 0.
unsigned char AnsiByte(unsigned cp)
{
    // Code point 0 also returns 0, the value for "no byte", so both callers test for it
    // separately.
    if (cp < 0x80 || (cp >= 0xA0 && cp < 0x100)) return static_cast<unsigned char>(cp);
    // Zero has already returned, so the table's empty places cannot match.
    for (unsigned k = 0; k < 32; ++k)
        if (kCp1252[k] == cp) return static_cast<unsigned char>(0x80 + k);
    return 0;
}
} // namespace

bool FitsAnsi(const std::string& utf8)
{
    std::vector<unsigned> points;
    if (!CodePoints(utf8, points)) return false;
    for (unsigned cp : points)
        if (cp != 0 && AnsiByte(cp) == 0) return false;
    return true;
}

// The UTF-8 cases copy the text as it is. The others work from the code points, so invalid UTF-8
// loses everything from the first bad sequence on.
std::string Encode(const std::string& utf8, Encoding encoding)
{
    std::vector<unsigned> points;
    CodePoints(utf8, points);
    std::string out;
    switch (encoding) {
    case Encoding::Utf8Mark:
        out = "\xEF\xBB\xBF";
        [[fallthrough]];
    case Encoding::Utf8:
        return out + utf8;
    case Encoding::AnsiMark:
        out = "\xEF\xBB\xBF";
        [[fallthrough]];
    case Encoding::Ansi:
        for (unsigned cp : points) out += static_cast<char>(cp == 0 ? 0 : AnsiByte(cp) ? AnsiByte(cp) : '?');
        return out;
    case Encoding::Utf16:
        break;
    }
    out = "\xFF\xFE";
    for (unsigned cp : points) {
        auto unit = [&out](unsigned u) {
            out += static_cast<char>(u & 0xFF);
            out += static_cast<char>(u >> 8);
        };
        if (cp >= 0x10000) {
            // The reverse of Decode's pairing: 0x1F600 less 0x10000 is 0xF600, whose upper bits
            // give D83D and lower ten DE00.
            unit(0xD800 + ((cp - 0x10000) >> 10));
            unit(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            unit(cp);
        }
    }
    return out;
}

// Compares the same four fields as operator==, exact in letter case, so sorting and equality
// agree. Slot is the looser comparison.
bool Entry::operator<(const Entry& o) const
{
    return std::tie(Section, Key, Value, Equals) < std::tie(o.Section, o.Key, o.Value, o.Equals);
}

// The separator cannot occur in names that come from Lines, so section "ab" with key "c" and
// section "a" with key "bc" get different slots.
std::string Entry::Slot() const
{
    return Fold(Name(Section)) + '\n' + Fold(Name(Key));
}

std::vector<std::string> Lines(const std::string& bytes, bool* mark)
{
    // Cut at the zero byte before the mark is looked for; without one, npos takes the whole text.
    std::string text = bytes.substr(0, bytes.find('\0'));
    const bool hasMark = text.size() >= 3 && text[0] == '\xEF' && text[1] == '\xBB' && text[2] == '\xBF';
    if (mark) *mark = hasMark;
    if (hasMark) text.erase(0, 3);
    std::vector<std::string> lines;
    std::string current;
    for (char c : text) {
        if (c == '\r' || c == '\n') {
            // Skipping empty pieces makes CR LF a single line end. A line of blanks is not empty
            // and is kept.
            if (!current.empty()) lines.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty()) lines.push_back(current);
    return lines;
}

// The first ']' ends the name, so "[a]b]" gives "a". The name keeps its blanks and is assigned
// only on success, so callers can pass the same variable for each line.
bool Header(const std::string& line, std::string& name)
{
    const size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] != '[') return false;
    const size_t close = line.find(']', first + 1);
    if (close == std::string::npos) return false;
    name = line.substr(first + 1, close - first - 1);
    return true;
}

IniFile ReadIni(const std::string& bytes)
{
    return ReadIni(bytes, EncodingOf(bytes));
}

IniFile ReadIni(const std::string& bytes, Encoding encoding)
{
    IniFile file;
    file.Saved = encoding;
    file.Mark = HasMark(encoding);
    std::string text;
    // Text that cannot be decoded gives no entries, but Saved and Mark still tell how it was read.
    if (!Decode(bytes, encoding, text)) return file;
    // Entries before the first header belong to the section with the empty name.
    std::string section;
    std::string name;
    for (const std::string& line : Lines(text)) {
        if (Header(line, name)) {
            section = name;
            continue;
        }
        Entry entry;
        entry.Section = section;
        const size_t equals = line.find('=');
        if (equals == std::string::npos) {
            entry.Key = line;
        } else {
            entry.Equals = true;
            entry.Key = line.substr(0, equals);
            while (!entry.Key.empty() && entry.Key.back() == ' ') entry.Key.pop_back();
            // A value of blanks only stays empty, while blanks at the end of other values are
            // kept: "Port =  " gives key "Port" and value "".
            const size_t value = line.find_first_not_of(" \t", equals + 1);
            if (value != std::string::npos) entry.Value = line.substr(value);
        }
        file.Entries.push_back(entry);
    }
    return file;
}

// The values are not all single bits: ToolBar, 0x1800, is NoSpace and NoSpaceLine together. A
// class listed under both of these therefore gets the same value as one listed under ToolBar.
const Flag kFlags[26] = {
    {"NoFocusRect", 0x1},       {"PopupMenuWindow", 0x2},    {"ComboLBoxWindow", 0x4},      {"TransparentWindow", 0x8},
    {"ButtonWindow", 0x10},     {"AlwaysOnTopWindow", 0x20}, {"WatchWindow2", 0x40},        {"ComboBoxWindow", 0x80},
    {"EditWindow", 0x100},      {"NoText", 0x200},           {"NoGraphic", 0x400},          {"NoSpace", 0x800},
    {"NoSpaceLine", 0x1000},    {"MoveCursor", 0x2000},      {"StatusBar", 0x4000},         {"ToolBar", 0x1800},
    {"NoSpreadSheet", 0x8000},  {"ToolTipWindow", 0x10000},  {"TabControlWindow", 0x20000}, {"NoUBGraphic", 0x40000},
    {"OfficeMenuBar", 0x80000}, {"WatchWindow", 0x100000},   {"OnlyActiveOnTop", 0x200000}, {"SysHeader", 0x400000},
    {"NoCaret", 0x800000},      {"RemoveSpace", 0x1000000},
};

namespace {

// Digits after blanks, as a number of any size (capped), or false without a digit.
bool Number(const std::string& text, uint64_t& number)
{
    // Text behind the digits is ignored, so "12abc" reads as 12. Without a digit, number stays
    // untouched.
    size_t i = text.find_first_not_of(" \t");
    if (i == std::string::npos || text[i] < '0' || text[i] > '9') return false;
    number = 0;
    // From 2^40 on further digits are skipped, so the product cannot overflow 64 bits, while
    // 99999999999 is still read exactly.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        if (number < (uint64_t(1) << 40)) number = number * 10 + static_cast<uint64_t>(text[i] - '0');
    return true;
}

// Parts of a value split at commas, a run of them counting as one.
std::vector<std::string> Parts(const std::string& value, size_t most)
{
    std::vector<std::string> parts;
    size_t at = 0;
    while (parts.size() < most) {
        at = value.find_first_not_of(',', at);
        if (at == std::string::npos) break;
        // The last part allowed takes the rest with its commas: "Edit,,Editor,Titel, mit Komma"
        // split into three gives "Edit", "Editor" and "Titel, mit Komma".
        size_t end = parts.size() + 1 == most ? value.size() : value.find(',', at);
        if (end == std::string::npos) end = value.size();
        parts.push_back(value.substr(at, end - at));
        at = end;
    }
    return parts;
}

// Every "key=value" line of the named section (letter case folded), its text from ';' on cut.
void ForEachSetting(const std::vector<std::string>& lines, const std::string& sectionName,
                    const std::function<void(const std::string& key, const std::string& value)>& visit)
{
    // Only the file's section names are folded, so sectionName must be passed in lower case.
    std::string section;
    std::string name;
    for (const std::string& line : lines) {
        if (Header(line, name)) {
            section = Fold(name);
            continue;
        }
        if (section != sectionName) continue;
        // Cutting before the search for '=' drops commented-out settings. The key is passed on
        // with its blanks.
        const std::string text = line.substr(0, line.find(';'));
        const size_t equals = text.find('=');
        if (equals != std::string::npos) visit(text.substr(0, equals), text.substr(equals + 1));
    }
}

} // namespace

std::string ClassLine::Folded() const
{
    return Fold(Texts[0]) + '\n' + Fold(Texts[1]) + '\n' + Fold(Texts[2]);
}

// Reads the lines twice. Class lines have a loop of their own because a ';' in their texts is
// kept; the flag lists go through ForEachSetting, which cuts there.
ClassFile ReadClassTable(const std::string& bytes)
{
    ClassFile file;
    std::string section;
    std::string name;
    bool inSection = false;
    const std::vector<std::string> lines = Lines(bytes, &file.Mark);
    for (const std::string& line : lines) {
        if (Header(line, name)) {
            section = Fold(name);
            inSection = true;
            if (section == "classid") file.ClassIdSection = true;
            continue;
        }
        if (!inSection || section != "classid") continue;
        const size_t equals = line.find('=');
        ClassLine entry;
        // Keys that do not start with a number, such as MAXCLASSID, are no class lines.
        if (equals == std::string::npos || !Number(line.substr(0, equals), entry.Id)) continue;
        const size_t start = line.find_first_not_of(" \t", equals + 1);
        const std::vector<std::string> parts =
            Parts(start == std::string::npos ? std::string() : line.substr(start), 3);
        // A value that is empty or only commas names no class.
        if (parts.empty()) continue;
        for (size_t i = 0; i < parts.size(); ++i) entry.Texts[i] = parts[i];
        file.Classes.push_back(entry);
    }
    ForEachSetting(lines, "classinfo", [&](std::string flagName, const std::string& list) {
        while (!flagName.empty() && flagName.back() == ' ') flagName.pop_back();
        const Flag* flag = nullptr;
        for (const Flag& f : kFlags)
            if (Fold(f.Name) == Fold(flagName)) flag = &f;
        if (!flag) return;
        size_t at = 0;
        // The bound includes the end of the list so that the last piece is read; an empty piece
        // holds no digit and adds nothing.
        while (at <= list.size()) {
            size_t comma = list.find(',', at);
            if (comma == std::string::npos) comma = list.size();
            uint64_t id = 0;
            // Flags add up over the lines: "NoText=51,52" and "EditWindow=51" give 0x300 for 51
            // and 0x200 for 52.
            if (Number(list.substr(at, comma - at), id)) file.Flags[id] |= flag->Value;
            at = comma + 1;
        }
    });
    return file;
}

std::vector<IndexEntry> ReadIndex(const std::string& bytes)
{
    std::vector<IndexEntry> entries;
    ForEachSetting(Lines(bytes), "classid", [&](const std::string& key, std::string value) {
        IndexEntry entry;
        entry.Key = key;
        // An entry without a number is kept under ID 0, whereas the class table drops such a line.
        if (!Number(entry.Key, entry.Id)) entry.Id = 0;
        const size_t first = value.find_first_not_of(" \t");
        const size_t last = value.find_last_not_of(" \t");
        // Blanks go before the split, so those beside the comma stay: " Leer , Zeichen " gives
        // "Leer " and " Zeichen".
        value = first == std::string::npos ? std::string() : value.substr(first, last - first + 1);
        const std::vector<std::string> parts = Parts(value, 2);
        if (!parts.empty()) entry.First = parts[0];
        if (parts.size() > 1) {
            // Parts leaves further commas in the second text; whatever follows the first of them
            // is dropped, so "a,b,c" gives "a" and "b".
            entry.Second = parts[1].substr(0, parts[1].find(','));
            entry.HasSecond = true;
        }
        entries.push_back(entry);
    });
    return entries;
}

} // namespace model
