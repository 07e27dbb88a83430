#include "KeyFileText.h"

#include <cctype>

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
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

KeyFileText::KeyFileText(const std::string& bytes)
{
    // Lines before the first header belong to no section.
    blocks.push_back(Block{"", 0, {}});
    std::size_t start = 0;
    for (int number = 1; start < bytes.size(); ++number) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string::npos) end = bytes.size();
        std::string line = Trim(bytes.substr(start, end - start));
        start = end + 1;
        if (line.empty() || line[0] == ';') continue;
        std::size_t close = line.find(']');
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
        if (end == start) break;
        const std::string wanted = WithoutBlanks(readerText.substr(start, end - start));
        start = end + 1;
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
        if (equals != std::string::npos && Fold(Trim(line.text.substr(0, equals))) == folded) return line.number;
    }
    return 0;
}
