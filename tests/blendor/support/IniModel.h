#pragma once
// Readers of the tests' own for the files the merge tool writes, built from the file
// rules alone and sharing no code with the tool, so that checks of its output do not
// take its reading for granted:
// - a UTF-8 byte-order mark at the start is no text;
// - CR, LF and any run of them end a line (empty lines vanish); a zero byte ends the text;
// - a section header is a line whose first character after blanks is '[' with a ']'
//   after it, the name lying between;
// - an INI entry is any other non-empty line: key before the first '=' less its trailing
//   spaces, value after it less its leading spaces and tabs; without '=' the whole line;
// - names are compared as the profile functions compare them: ASCII letter case and the
//   blanks around them do not count (a name of blanks only stays as it is);
// - a file is text in one of the encodings Windows' editors save: UTF-16 LE after its
//   mark, UTF-8 after its mark (when what follows is UTF-8), UTF-8 without a mark when it
//   is valid and holds a multi-byte sequence, Windows-1252 otherwise. The readers give
//   the text as UTF-8.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace model {

std::string Fold(const std::string& text); // A-Z to a-z, nothing else
std::string Trim(const std::string& text); // spaces and tabs at both ends
// A name as the profile functions compare it: trimmed, unless nothing but blanks is left
// (a line of blanks is no empty name).
std::string Name(const std::string& text);

// How a file's text is saved.
enum class Encoding { Ansi, Utf8, Utf8Mark, AnsiMark, Utf16 };
Encoding EncodingOf(const std::string& bytes);
bool HasMark(Encoding encoding);
// The text after the mark as UTF-8; false for UTF-16 that is none.
bool Decode(const std::string& bytes, Encoding encoding, std::string& utf8);
// Windows-1252 holds every character of the UTF-8 text.
bool FitsAnsi(const std::string& utf8);
// The UTF-8 text saved as the encoding says (characters beyond Windows-1252 as '?').
std::string Encode(const std::string& utf8, Encoding encoding);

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
    Encoding Saved = Encoding::Ansi;
    std::vector<Entry> Entries;
};

// The lines of a text file after the mark, and whether it had one.
std::vector<std::string> Lines(const std::string& bytes, bool* mark = nullptr);
bool Header(const std::string& line, std::string& name);

// The entries in UTF-8, the file read in its own encoding or, when given, in that one.
IniFile ReadIni(const std::string& bytes);
IniFile ReadIni(const std::string& bytes, Encoding encoding);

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
