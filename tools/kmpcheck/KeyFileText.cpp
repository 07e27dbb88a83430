/*
 * Splits the bytes of a key-definition file into section blocks of trimmed lines, and traces what
 * the profile reader returned back to line numbers. The constructor decodes the bytes once and
 * fills the blocks; the lookups afterwards only read them. Names of sections and keys are compared
 * through Fold and entries through WithoutBlanks, so the stored text keeps the spelling of the
 * file.
 */
#include "KeyFileText.h"

#include <cctype>
#include <cstdint>

namespace {
std::string Trim(const std::string& text)
{
    std::size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

std::string WithoutBlanks(const std::string& text)
{
    std::string out;
    for (char c : text)
        if (c != ' ' && c != '\t' && c != '\r') out += c;
    return out;
}
}

std::string KeyFileText::Fold(std::string text)
{
    // tolower is undefined for negative values, and where char is signed a byte from 0x80 up is
    // one; hence the cast first.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool KeyFileText::IsUtf16(const std::string& bytes)
{
    return bytes.size() >= 2 && ((bytes[0] == '\xFF' && bytes[1] == '\xFE') || (bytes[0] == '\xFE' && bytes[1] == '\xFF'));
}

uint16_t KeyFileText::Windows1252(unsigned char byte)
{
    // Its characters at 0x80 to 0x9F; 0 where it has none. The others are Unicode's own.
    static const uint16_t kHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                       0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                       0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                       0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
    return byte >= 0x80 && byte < 0xA0 ? kHigh[byte - 0x80] : byte;
}

std::string KeyFileText::Decode(const std::string& bytes)
{
    if (!IsUtf16(bytes)) return bytes;
    const bool little = bytes[0] == '\xFF';
    std::string text;
    // Starts behind the two mark bytes. An odd byte at the end has no partner and is dropped.
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
        const unsigned char a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
        const uint16_t unit = little ? static_cast<uint16_t>(a | b << 8) : static_cast<uint16_t>(b | a << 8);
        char c = '?';
        // Searches the table backwards: unit 0x20AC is found at byte 0x80. A unit without a byte
        // keeps the "?".
        for (int byte = 1; byte < 256; ++byte)
            if (Windows1252(static_cast<unsigned char>(byte)) == unit) c = static_cast<char>(byte);
        // The undefined bytes map to 0 as well, so for a NUL unit the loop ends with 0x9D; this
        // restores the NUL.
        if (unit == 0) c = '\0';
        text += c;
    }
    return text;
}

KeyFileText::KeyFileText(const std::string& fileBytes)
{
    const std::string bytes = Decode(fileBytes);
    // Lines before the first header belong to no section.
    blocks.push_back(Block{"", 0, {}});
    std::size_t start = 0;
    // Skipped lines are counted too, so the numbers are those an editor shows.
    for (int number = 1; start < bytes.size(); ++number) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string::npos) end = bytes.size();
        std::string line = Trim(bytes.substr(start, end - start));
        start = end + 1;
        if (line.empty() || line[0] == ';') continue;
        std::size_t close = line.find(']');
        // A "[" without a "]" does not open a section; the line is kept as an entry of the current
        // block. Text behind the "]" is dropped.
        if (line[0] == '[' && close != std::string::npos) {
            blocks.push_back(Block{Trim(line.substr(1, close - 1)), number, {}});
            continue;
        }
        blocks.back().lines.push_back(Line{number, line});
    }
}

const KeyFileText::Block* KeyFileText::First(const std::string& section) const
{
    const std::string folded = Fold(section);
    // Block 0 holds the lines before the first header and has an empty name; starting at 1 keeps a
    // search for "" from finding it.
    for (std::size_t i = 1; i < blocks.size(); ++i)
        if (Fold(blocks[i].name) == folded) return &blocks[i];
    return nullptr;
}

std::vector<int> KeyFileText::EntryLines(const std::string& section, const std::string& readerText) const
{
    std::vector<int> numbers;
    const Block* block = First(section);
    std::size_t line = 0;
    std::size_t start = 0;
    while (start < readerText.size()) {
        std::size_t end = readerText.find('\0', start);
        if (end == std::string::npos) end = readerText.size();
        // An empty piece is the second NUL of the closing pair and ends the list.
        if (end == start) break;
        const std::string wanted = WithoutBlanks(readerText.substr(start, end - start));
        start = end + 1;
        // The search resumes behind the last match, so two equal entries get two different lines.
        // A failed search leaves that position as it was.
        std::size_t found = line;
        while (block && found < block->lines.size() && WithoutBlanks(block->lines[found].text) != wanted) ++found;
        if (!block || found == block->lines.size()) {
            numbers.push_back(0); // not in the file as such: the lines after it are still found
            continue;
        }
        numbers.push_back(block->lines[found].number);
        line = found + 1;
    }
    return numbers;
}

int KeyFileText::KeyLine(const std::string& section, const std::string& key) const
{
    const Block* block = First(section);
    if (!block) return 0;
    const std::string folded = Fold(key);
    for (const Line& line : block->lines) {
        std::size_t equals = line.text.find('=');
        // Lines without "=" are passed over, and of a key given twice the first line counts.
        if (equals != std::string::npos && Fold(Trim(line.text.substr(0, equals))) == folded) return line.number;
    }
    return 0;
}
