#include "Win32ProfileStore.h"

#include <windows.h>

#include <vector>

unsigned Win32ProfileStore::ReadInt(const std::string& section, const std::string& key, unsigned fallback,
                                    const std::string& file)
{
    return GetPrivateProfileIntA(section.c_str(), key.c_str(), static_cast<INT>(fallback), file.c_str());
}

std::string Win32ProfileStore::ReadSection(const std::string& section, const std::string& file)
{
    // A section that does not fit comes back cut (size - 2); read it again with more room
    // rather than lose the variables at its end.
    for (DWORD size = 10000;; size *= 2) {
        std::vector<char> buffer(size, '\0');
        DWORD got = GetPrivateProfileSectionA(section.c_str(), buffer.data(), size, file.c_str());
        if (got < size - 2 || size >= 0x4000000) return std::string(buffer.data(), got < size ? got : size);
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
    return Written(WritePrivateProfileStringA(section.c_str(), key.c_str(), value.c_str(), file.c_str()));
}

uint32_t Win32ProfileStore::DeleteKey(const std::string& section, const std::string& key, const std::string& file)
{
    return Written(WritePrivateProfileStringA(section.c_str(), key.c_str(), nullptr, file.c_str()));
}

uint32_t Win32ProfileStore::DeleteSection(const std::string& section, const std::string& file)
{
    return Written(WritePrivateProfileStringA(section.c_str(), nullptr, nullptr, file.c_str()));
}
