/*
 * Holds a whole text in memory and hands it out line by line. Open loads the bytes and passes them
 * to Assign, which cuts them at the first zero byte and sets the cursor behind a byte-order mark.
 * Both forms of ReadLine take their range from NextLine, which moves the cursor and keeps the line
 * number. Lines come only between Assign and Close.
 */
#include "TextFile.h"

#include <algorithm>

bool TextFile::Open(FileSystem& files, const std::string& path, uint32_t& error)
{
    // Closed first, so a failed load leaves nothing to read instead of the former text.
    Close();
    std::string bytes;
    if (!files.LoadFile(path, bytes, error)) return false;
    Assign(std::move(bytes));
    return true;
}

void TextFile::Assign(std::string bytes)
{
    size_t zero = bytes.find('\0');
    ZeroCut = zero != std::string::npos;
    if (ZeroCut) bytes.resize(zero);
    Text = std::move(bytes);
    Mark = Text.compare(0, 3, kMark) == 0;
    Cursor = Mark ? 3 : 0;
    Line = 0;
    PendingIncrement = 1;
    Reading = true;
}

bool TextFile::NextLine(size_t& start, size_t& length)
{
    if (!Reading) return false;
    Line += static_cast<int>(PendingIncrement);
    if (Cursor >= Text.size()) return false;
    size_t end = Cursor;
    if (LfEndsLines) {
        while (end < Text.size() && Text[end] != '\r' && Text[end] != '\n') ++end;
    } else {
        end = Text.find('\r', Cursor);
        if (end == std::string::npos) end = Text.size();
    }
    start = Cursor;
    length = end - Cursor;
    Cursor = end;
    unsigned breaks = 0;
    unsigned lineEnds = 0; // CR LF, CR alone and LF alone each end one physical line
    while (Cursor < Text.size() && (Text[Cursor] == '\r' || Text[Cursor] == '\n')) {
        // A CR before an LF is left to the LF to count: "\r\n\n" gives 2.
        if (Text[Cursor] == '\n' || Cursor + 1 == Text.size() || Text[Cursor + 1] != '\n') ++lineEnds;
        ++Cursor;
        ++breaks;
    }
    PendingIncrement = breaks / 2;
    // Where LF and CR alone end lines too, line numbers stay physical in every kind of file.
    if (LfEndsLines) PendingIncrement = lineEnds;
    return true;
}

bool TextFile::ReadLine(std::string& line, size_t capacity)
{
    line.clear();
    size_t start = 0;
    size_t length = 0;
    if (!NextLine(start, length)) return false;
    // One byte is kept back as for a terminating zero: capacity 10 gives at most 9 bytes, and 0
    // means no limit.
    if (capacity > 0 && length > capacity - 1) length = capacity - 1;
    line.assign(Text, start, length);
    return true;
}

bool TextFile::ReadLine(std::string_view& line)
{
    size_t start = 0;
    size_t length = 0;
    if (!NextLine(start, length)) {
        line = std::string_view();
        return false;
    }
    line = std::string_view(Text).substr(start, length);
    return true;
}

void TextFile::Close()
{
    Text.clear();
    Text.shrink_to_fit();
    Cursor = 0;
    Reading = false;
    Mark = false;
}

size_t TextFile::LinesAhead() const
{
    const auto begin = Text.begin() + static_cast<long>(Cursor);
    const size_t returns = static_cast<size_t>(std::count(begin, Text.end(), '\r'));
    const size_t feeds = static_cast<size_t>(std::count(begin, Text.end(), '\n'));
    // A CR LF adds to both counts, so the larger one takes it once; the 1 is for a last line
    // without a line end.
    return (returns > feeds ? returns : feeds) + 1;
}
