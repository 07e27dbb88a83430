#include "Win32Names.h"

#include <windows.h>

#include "TextEncoding.h"

namespace {
std::wstring Widen(UINT codePage, const std::string& text)
{
    if (text.empty()) return std::wstring();
    const int count = MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (count <= 0) return std::wstring();
    std::wstring wide(static_cast<size_t>(count), L'\0');
    MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), &wide[0], count);
    return wide;
}
} // namespace

std::wstring Win32Names::Wide(const std::string& names)
{
    return Widen(CP_UTF8, TextEncoding::NamesToUtf8(names));
}

std::string Win32Names::Names(const std::wstring& wide)
{
    if (wide.empty()) return std::string();
    // A lone surrogate (possible in a name on disk) has no UTF-8: such a name comes back
    // empty rather than as U+FFFD, which would name another file.
    const int size = static_cast<int>(wide.size());
    const int count =
        WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide.data(), size, nullptr, 0, nullptr, nullptr);
    if (count <= 0) return std::string();
    std::string utf8(static_cast<size_t>(count), '\0');
    WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide.data(), size, &utf8[0], count, nullptr, nullptr);
    return TextEncoding::Utf8ToNames(utf8);
}

std::wstring Win32Names::WideFromAnsi(const std::string& ansi)
{
    return Widen(CP_ACP, ansi);
}
