#pragma once
// Reads a text file that is loaded whole. Only CR ends a line: the CRs and LFs after a
// line are skipped and every pair of them counts one line, so empty lines vanish but line
// numbers still match the physical lines of a CR LF file. A file with LF-only line ends
// is one single line, unless LF is made a line end too (INI and rule files: read as one
// line, the user's settings would vanish from a destination that is rewritten, and the
// rules after the first would be dropped). A zero byte ends the text. A UTF-8 byte-order
// mark at the start (as Notepad saves) is not part of the first line: it would hide a
// section header there.

#include <cstdint>
#include <string>
#include <string_view>

#include "FileSystem.h"

class TextFile {
public:
    // Loads the file; false (with the system's error code) when it is missing, locked or empty.
    bool Open(FileSystem& files, const std::string& path, uint32_t& error);
    void Assign(std::string bytes);
    void EndLinesAtLf(bool on) { LfEndsLines = on; }
    // True when a zero byte ended the text before the end of the file.
    bool CutAtZero() const { return ZeroCut; }
    // True when the file began with a UTF-8 byte-order mark.
    bool HadMark() const { return Mark; }
    static constexpr const char* kMark = "\xEF\xBB\xBF";

    // The next line, whole, or at most capacity - 1 bytes of it (the rest is skipped).
    // False at the end of the text.
    bool ReadLine(std::string& line, size_t capacity = 0);
    // The same, whole, without a copy: valid until the text is replaced or closed.
    bool ReadLine(std::string_view& line);

    void Rewind() { Cursor = Mark ? 3 : 0; }
    // At least the number of lines left (CR LF counted once), for making room ahead.
    size_t LinesAhead() const;
    int LineNumber() const { return Line; }
    void Close();

private:
    // Where the next line lies; moves past it and its line ends. False at the end.
    bool NextLine(size_t& start, size_t& length);

    std::string Text;
    size_t Cursor = 0;
    int Line = 0;
    unsigned PendingIncrement = 1;
    bool Reading = false;
    bool LfEndsLines = false;
    bool ZeroCut = false;
    bool Mark = false;
};
