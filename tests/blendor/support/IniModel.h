#pragma once
// Readers of the tests' own for the files the merge tool writes, built from the file
// rules alone and sharing no code with the tool, so that checks of its output do not
// take its reading for granted:
// - a UTF-8 byte-order mark at the start is no text;
// - CR, LF and any run of them end a line (empty lines vanish); a zero byte ends the text;
// - a section header is a line whose first character after blanks is '[' with a ']'
//   after it, the name lying between;
// - an INI entry is any other non-empty line: key before the first '=' less its trailing
//   spaces, value after it less its leading spaces and tabs; without '=' the whole line.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace model {

std::string Fold(const std::string& text); // A-Z to a-z, nothing else

struct Entry {
    std::string Section;
    std::string Key;
    std::string Value;
    bool Equals = false;
    bool operator==(const Entry& o) const
    {
        return Section == o.Section && Key == o.Key && Value == o.Value && Equals == o.Equals;
    }
    bool operator<(const Entry& o) const;
    // Section and key, letter case folded: what the merge pairs entries by.
    std::string Slot() const;
};

struct IniFile {
    bool Mark = false;
    std::vector<Entry> Entries;
};

// The lines of a text file after the mark, and whether it had one.
std::vector<std::string> Lines(const std::string& bytes, bool* mark = nullptr);
bool Header(const std::string& line, std::string& name);

IniFile ReadIni(const std::string& bytes);

// One class line of a window-class table: "ID=name,second,third", commas in a row counting
// as one, the third text the whole rest.
struct ClassLine {
    uint64_t Id = 0;
    std::string Texts[3];
    std::string Folded() const; // the three texts, letter case folded
};

struct ClassFile {
    bool Mark = false;
    bool ClassIdSection = false;
    std::vector<ClassLine> Classes;     // the class lines of "[CLASSID]" in file order
    std::map<uint64_t, uint32_t> Flags; // from "[CLASSINFO]", by class ID
};

// The 26 flags: name and value.
struct Flag {
    const char* Name;
    uint32_t Value;
};
extern const Flag kFlags[26];

ClassFile ReadClassTable(const std::string& bytes);

// "ID=first,second" lines of the "[CLASSID]" section of a settings index; text from ';' on is
// a comment, blanks around the value are not part of it.
struct IndexEntry {
    std::string Key; // as it stands
    uint64_t Id = 0; // its digits (after blanks); 0 without any
    std::string First;
    std::string Second;
    bool HasSecond = false;
};
std::vector<IndexEntry> ReadIndex(const std::string& bytes);

} // namespace model
