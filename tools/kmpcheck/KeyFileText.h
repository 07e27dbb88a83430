#pragma once
// A key-definition file as its lines: the blocks of its sections with their line numbers,
// so that what the profile reader hands over can be found again in the file.

#include <cstdint>
#include <string>
#include <vector>

class KeyFileText {
public:
    struct Line {
        int number;       // from 1
        std::string text; // without the line end
    };
    struct Block {
        std::string name; // as written between the brackets
        int headerLine;
        std::vector<Line> lines; // neither blank nor a ";" comment
    };

    // The file's bytes: 8-bit text, or UTF-16 with its byte-order mark (Notepad's "Unicode"),
    // which the profile functions read as well and hand over in 8 bits.
    explicit KeyFileText(const std::string& bytes);

    // The text of a file's bytes as the profile functions hand it over: UTF-16 (little or big
    // endian, after its byte-order mark) in Windows-1252, a character it lacks as "?";
    // anything else unchanged.
    static std::string Decode(const std::string& bytes);
    // The Unicode character of a Windows-1252 byte; 0 for the five bytes it leaves undefined.
    static uint16_t Windows1252(unsigned char byte);
    // Whether the bytes start with a UTF-16 byte-order mark.
    static bool IsUtf16(const std::string& bytes);

    const std::vector<Block>& Blocks() const { return blocks; }
    // The first block of a section (the one the profile functions read), letter case ignored;
    // null when the file has none.
    const Block* First(const std::string& section) const;
    // The line of each of a section's entries as the profile reader handed them over (one per
    // NUL-ended piece), 0 where it cannot be found. Entries are matched in order by their text
    // without blanks, since the reader drops some lines and trims others.
    std::vector<int> EntryLines(const std::string& section, const std::string& readerText) const;
    // The line of a key in the first block of a section; 0 when it has none.
    int KeyLine(const std::string& section, const std::string& key) const;

    static std::string Fold(std::string text);

private:
    std::vector<Block> blocks;
};
