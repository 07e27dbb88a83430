#include "CheckReport.h"

#include <cctype>

namespace {
std::string Fold(std::string text)
{
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string Trim(const std::string& text)
{
    std::size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}
}

CheckReport::CheckReport(std::ostream& out, const std::string& fileName, const std::string& fileText)
    : out(out), fileName(fileName)
{
    // The entries of a section as the profile reader hands them over: every line that is
    // neither blank nor a comment, in file order.
    std::map<std::string, int> counts;
    std::string current;
    int number = 0;
    std::size_t start = 0;
    while (start < fileText.size()) {
        std::size_t end = fileText.find('\n', start);
        if (end == std::string::npos) end = fileText.size();
        std::string line = Trim(fileText.substr(start, end - start));
        start = end + 1;
        ++number;
        if (line.empty() || line[0] == ';') continue;
        if (line[0] == '[') {
            std::size_t close = line.find(']');
            current = Fold(Trim(line.substr(1, close == std::string::npos ? std::string::npos : close - 1)));
            continue;
        }
        entryLines[{current, counts[current]++}] = number;
    }
}

void CheckReport::AtEntry(const std::string& name, int index)
{
    section = name;
    entry = index;
}

void CheckReport::Line(const char* kind, const std::string& message)
{
    out << fileName;
    auto found = entryLines.find({Fold(section), entry});
    if (entry >= 0 && found != entryLines.end()) out << "(" << found->second << ")";
    out << ": ";
    if (!section.empty()) out << "[" << section << "] ";
    out << kind << ": " << message << "\n";
}

void CheckReport::Problem(Kind kind, const std::string& message, const std::string& keyList,
                          const std::string& actionList)
{
    if (kind == Kind::Error)
        ++errors;
    else
        ++warnings;
    Line(kind == Kind::Error ? "error" : "warning", message + " (KeyList: " + keyList + " ActionTable: " + actionList + ")");
}

void CheckReport::InvalidEntry(unsigned keyCount, unsigned actionCount, const std::string& keyList,
                               const std::string& actionList)
{
    ++errors;
    Line("error", "invalid key or targetlist. " + std::to_string(keyCount) + " keys, " + std::to_string(actionCount) +
                      " targetactions (KeyList[" + keyList + "],ActionTable[" + actionList + "]); the entry is dropped");
}

void CheckReport::Hint(const std::string& message)
{
    ++warnings;
    Line("warning", message);
}

void CheckReport::FileError(const std::string& message)
{
    ++errors;
    out << fileName << ": error: " << message << "\n";
}
