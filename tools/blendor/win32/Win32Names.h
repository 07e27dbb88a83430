#pragma once
// The tool's names (Windows-1252 with the "<U+hhhh>" notation, see TextEncoding) to and from
// the UTF-16 the wide Win32 functions take, so that a name means the same file whatever the
// system's ANSI code page is.

#include <string>

class Win32Names {
public:
    static std::wstring Wide(const std::string& names);
    static std::string Names(const std::wstring& wide);
    // The system's ANSI code page to UTF-16, as the A functions convert their texts: keys and
    // values of INI files are passed on as the bytes the files hold.
    static std::wstring WideFromAnsi(const std::string& ansi);
};
