#pragma once
// Small text helpers shared by the readers of the merge tool. Letter case is folded for
// ASCII letters only: the files are 8-bit text in any code page.

#include <cstdarg>
#include <string>
#include <string_view>

namespace TextTools {

inline char FoldAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
std::string FoldAscii(const std::string& text);
std::string UpperAscii(const std::string& text);
bool EqualsNoCase(const std::string& a, const std::string& b);
bool StartsWithNoCase(const std::string& text, const char* prefix);

inline bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}
std::string TrimLeftBlanks(const std::string& text);  // spaces and tabs
std::string TrimRightBlanks(const std::string& text); // spaces and tabs
std::string TrimRightSpaces(const std::string& text); // spaces only
bool IsBlankOnly(const std::string& text);

// A section or key name as the profile functions compare it: without the blanks around it
// (one of blanks only stays as it is).
std::string_view TrimName(std::string_view name);
// Two names alike for the profile functions: letter case and blanks around them ignored.
bool SameName(std::string_view a, std::string_view b);

// Everything before the first '#'.
std::string CutComment(const std::string& line);

// A section header is a line with a '[' and, after it, a ']', whatever else it holds;
// the name is the text between them.
bool SectionHeaderName(const std::string& line, std::string& name);

// In INI files a header is a line whose first non-blank character is '[', as the profile
// functions read it: a comment "; Mode [0..2]" or a value "Title=[Draft]" stays a line of
// its section. The name is the text up to the first ']' after it.
bool IniSectionHeaderName(std::string_view line, std::string& name);

std::string FormatV(const char* format, va_list args);
std::string Format(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

} // namespace TextTools
