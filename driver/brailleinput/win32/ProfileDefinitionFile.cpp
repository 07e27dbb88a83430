/*
 * Reads key definitions through the Windows private-profile calls and writes a listing next to
 * them. The path set by the constructors is the only state: reads go by it, and the listing's name
 * is derived from it when written. It stays empty when a module's name could not be had whole, and
 * Exists then returns false.
 */
#include "ProfileDefinitionFile.h"

#include <vector>

namespace {
// The drivers' paths are at most 260 characters.
constexpr DWORD kPathSize = MAX_PATH;
// DefaultLanguage is read into a buffer of 300 characters.
constexpr DWORD kTableNameSize = 300;
}

ProfileDefinitionFile::ProfileDefinitionFile(HMODULE module)
{
    char modulePath[kPathSize] = {};
    DWORD length = GetModuleFileNameA(module, modulePath, kPathSize);
    // A length equal to the buffer size means the name was cut, so it is refused just as the 0 of
    // a failure is.
    if (length > 0 && length < kPathSize) {
        path = modulePath;
        path = WithExtension(".kmp");
    }
}

ProfileDefinitionFile::ProfileDefinitionFile(const std::string& file) : path(file) {}

std::string ProfileDefinitionFile::WithExtension(const char* extension) const
{
    std::size_t name = path.find_last_of("\\/:");
    std::size_t dot = path.find_last_of('.');
    // A dot counts only behind the last separator: "C:\a.b\drv" gives "C:\a.b\drv.kmp", and
    // "C:\a\drv.dll" gives "C:\a\drv.kmp".
    std::string base = (dot != std::string::npos && (name == std::string::npos || dot > name)) ? path.substr(0, dot) : path;
    return base + extension;
}

bool ProfileDefinitionFile::Exists()
{
    return !path.empty() && GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string ProfileDefinitionFile::ReadSection(const char* section)
{
    // The whole section, however long: a fixed buffer would cut definitions off silently,
    // or in the middle of one.
    std::vector<char> buffer(32768);
    for (;;) {
        DWORD length = GetPrivateProfileSectionA(section, buffer.data(), static_cast<DWORD>(buffer.size()), path.c_str());
        // A section that does not fit returns the buffer size less 2, so 32766 of 32768 means
        // another try with 65536. Growth ends at 64 MiB, where whatever was read is returned.
        if (length + 2 < buffer.size() || buffer.size() >= (1u << 26)) return std::string(buffer.data(), length);
        buffer.resize(buffer.size() * 2);
    }
}

unsigned ProfileDefinitionFile::ReadInt(const char* section, const char* key, unsigned defaultValue)
{
    return GetPrivateProfileIntA(section, key, static_cast<INT>(defaultValue), path.c_str());
}

std::string ProfileDefinitionFile::ReadString(const char* section, const char* key, const char* defaultValue)
{
    char value[kTableNameSize] = {};
    GetPrivateProfileStringA(section, key, defaultValue, value, kTableNameSize, path.c_str());
    return value;
}

ListingTime ProfileDefinitionFile::LocalTime()
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    return {now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond};
}

void ProfileDefinitionFile::WriteListing(const std::string& bytes)
{
    std::string listing = WithExtension(".BralKeyMap");
    // CREATE_ALWAYS replaces an earlier listing, and share mode 0 keeps others from opening it
    // until the handle is closed.
    HANDLE file = CreateFileA(listing.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
}
