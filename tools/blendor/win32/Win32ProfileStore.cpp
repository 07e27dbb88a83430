#include "Win32ProfileStore.h"

#include <windows.h>

#include <vector>

#include "Win32Names.h"

// The wide functions, so that a file is found by every name the control file gives. Sections,
// keys and values are converted from the ANSI code page as the ANSI functions convert them.

unsigned Win32ProfileStore::ReadInt(const std::string& section, const std::string& key, unsigned fallback,
                                    const std::string& file)
{
    return GetPrivateProfileIntW(Win32Names::WideFromAnsi(section).c_str(), Win32Names::WideFromAnsi(key).c_str(),
                                 static_cast<INT>(fallback), Win32Names::Wide(file).c_str());
}

std::string Win32ProfileStore::ReadSection(const std::string& section, const std::string& file)
{
    const std::wstring name = Win32Names::WideFromAnsi(section);
    const std::wstring path = Win32Names::Wide(file);
    // A section that does not fit comes back cut (size - 2); read it again with more room
    // rather than lose the variables at its end. Its text comes back in the tool's names:
    // a file in UTF-16 or with a UTF-8 mark thus keeps the characters beyond the code page.
    for (DWORD size = 10000;; size *= 2) {
        std::vector<wchar_t> buffer(size, L'\0');
        DWORD got = GetPrivateProfileSectionW(name.c_str(), buffer.data(), size, path.c_str());
        if (got < size - 2 || size >= 0x4000000)
            return Win32Names::Names(std::wstring(buffer.data(), got < size ? got : size));
    }
}

namespace {
uint32_t Written(BOOL done)
{
    return done ? 0 : (GetLastError() ? GetLastError() : ERROR_WRITE_FAULT);
}
} // namespace

uint32_t Win32ProfileStore::WriteKey(const std::string& section, const std::string& key, const std::string& value,
                                     const std::string& file)
{
    return Written(WritePrivateProfileStringW(Win32Names::WideFromAnsi(section).c_str(),
                                              Win32Names::WideFromAnsi(key).c_str(),
                                              Win32Names::WideFromAnsi(value).c_str(), Win32Names::Wide(file).c_str()));
}

uint32_t Win32ProfileStore::DeleteKey(const std::string& section, const std::string& key, const std::string& file)
{
    return Written(WritePrivateProfileStringW(Win32Names::WideFromAnsi(section).c_str(),
                                              Win32Names::WideFromAnsi(key).c_str(), nullptr,
                                              Win32Names::Wide(file).c_str()));
}

uint32_t Win32ProfileStore::DeleteSection(const std::string& section, const std::string& file)
{
    return Written(WritePrivateProfileStringW(Win32Names::WideFromAnsi(section).c_str(), nullptr, nullptr,
                                              Win32Names::Wide(file).c_str()));
}
