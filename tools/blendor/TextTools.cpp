/*
 * Folds, trims, compares, splits and formats 8-bit text without keeping any state. The comparisons
 * fold both sides with the inline FoldAscii, so a byte outside A to Z must match exactly. SameName
 * trims through TrimName before it compares, and Format hands its arguments to FormatV.
 */
#include "TextTools.h"

#include <cstdio>
#include <vector>

namespace TextTools {

std::string FoldAscii(const std::string& text)
{
    std::string folded(text);
    for (char& c : folded) c = FoldAscii(c);
    return folded;
}

std::string UpperAscii(const std::string& text)
{
    std::string upper(text);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return upper;
}

bool EqualsNoCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
    return true;
}

bool StartsWithNoCase(const std::string& text, const char* prefix)
{
    // The size test comes first, so a text shorter than the prefix fails before it is read past
    // its end; an empty prefix fits every text.
    size_t i = 0;
    for (; prefix[i] != '\0'; ++i)
        if (i >= text.size() || FoldAscii(text[i]) != FoldAscii(prefix[i])) return false;
    return true;
}

std::string TrimLeftBlanks(const std::string& text)
{
    size_t start = 0;
    while (start < text.size() && IsBlank(text[start])) ++start;
    return text.substr(start);
}

std::string TrimRightBlanks(const std::string& text)
{
    size_t end = text.size();
    while (end > 0 && IsBlank(text[end - 1])) --end;
    return text.substr(0, end);
}

std::string TrimRightSpaces(const std::string& text)
{
    size_t end = text.size();
    while (end > 0 && text[end - 1] == ' ') --end;
    return text.substr(0, end);
}

// An empty text counts as blank too.
bool IsBlankOnly(const std::string& text)
{
    for (char c : text)
        if (!IsBlank(c)) return false;
    return true;
}

// The result points into the caller's text and lives no longer than that.
std::string_view TrimName(std::string_view name)
{
    size_t start = 0;
    size_t end = name.size();
    while (start < end && IsBlank(name[start])) ++start;
    while (end > start && IsBlank(name[end - 1])) --end;
    // A name of blanks only is not the empty name of the lines before the first header.
    return start == end ? name : name.substr(start, end - start);
}

// " Mode\t" and "MODE" are alike, but "" and " " are not, because TrimName leaves a name of blanks
// whole and the sizes differ.
bool SameName(std::string_view a, std::string_view b)
{
    a = TrimName(a);
    b = TrimName(b);
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
    return true;
}

std::string CutComment(const std::string& line)
{
    size_t hash = line.find('#');
    return hash == std::string::npos ? line : line.substr(0, hash);
}

// "x [a] [b]" gives "a" and "[]" an empty name with true. When the result is false, the name keeps
// its former value.
bool SectionHeaderName(const std::string& line, std::string& name)
{
    size_t open = line.find('[');
    if (open == std::string::npos) return false;
    size_t close = line.find(']', open + 1);
    if (close == std::string::npos) return false;
    name = line.substr(open + 1, close - open - 1);
    return true;
}

bool IniSectionHeaderName(std::string_view line, std::string& name)
{
    size_t open = 0;
    while (open < line.size() && IsBlank(line[open])) ++open;
    if (open == line.size() || line[open] != '[') return false;
    const size_t close = line.find(']', open + 1);
    if (close == std::string_view::npos) return false;
    // Copied, so the name outlives the text that the view points into.
    name.assign(line.substr(open + 1, close - open - 1));
    return true;
}

std::string FormatV(const char* format, va_list args)
{
    va_list copy;
    // The measuring pass uses up the list it is given, so it gets a copy and the second pass still
    // finds the arguments unread.
    va_copy(copy, args);
    int needed = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    // A negative count is a format error; it gives an empty text, just as an empty result does.
    if (needed <= 0) return std::string();
    // One more byte for the terminating zero, which the returned string leaves out: "abc" needs 3,
    // the buffer has 4.
    std::vector<char> buffer(static_cast<size_t>(needed) + 1);
    std::vsnprintf(buffer.data(), buffer.size(), format, args);
    return std::string(buffer.data(), static_cast<size_t>(needed));
}

std::string Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string text = FormatV(format, args);
    va_end(args);
    return text;
}

} // namespace TextTools
