#include "Win32FileSystem.h"

#include <windows.h>

#include <new>
#include <string>
#include <vector>

#include "PathName.h"

namespace {

bool WriteAll(HANDLE file, const char* data, size_t size)
{
    while (size > 0) {
        DWORD chunk = size > 0x10000000 ? 0x10000000 : static_cast<DWORD>(size);
        DWORD written = 0;
        if (!WriteFile(file, data, chunk, &written, nullptr) || written == 0) return false;
        data += written;
        size -= written;
    }
    return true;
}

// The log: every line goes to the file at once, so that the log of a run that is cut
// short holds everything up to that point.
class Win32OutputFile : public OutputFile {
public:
    explicit Win32OutputFile(HANDLE file) : File(file) {}
    ~Win32OutputFile() override { CloseHandle(File); }
    void Write(const std::string& bytes) override { WriteAll(File, bytes.data(), bytes.size()); }

private:
    HANDLE File;
};

// The wide form of an ANSI path, absolute and with the long-path prefix: only the wide
// file functions take paths beyond MAX_PATH, and a temporary name beside a destination of
// 251 to 259 characters passes it.
std::wstring LongPath(const std::string& path)
{
    int count = MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, nullptr, 0);
    if (count <= 0) return std::wstring();
    std::wstring wide(static_cast<size_t>(count), L'\0');
    MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, &wide[0], count);
    DWORD size = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (size == 0) return std::wstring();
    std::wstring full(size, L'\0');
    DWORD length = GetFullPathNameW(wide.c_str(), size, &full[0], nullptr);
    if (length == 0 || length >= size) return std::wstring();
    full.resize(length);
    if (full.compare(0, 4, L"\\\\?\\") == 0) return full;
    if (full.compare(0, 2, L"\\\\") == 0) return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

// The file a path names in the end: the target of a link, so that the link stays a link
// and its target receives the new contents. The path itself when it does not exist yet.
std::wstring FinalPath(const std::wstring& path)
{
    HANDLE file = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return path;
    std::wstring final(MAX_PATH, L'\0');
    DWORD length = GetFinalPathNameByHandleW(file, &final[0], MAX_PATH, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length >= MAX_PATH) {
        final.assign(length + 1, L'\0');
        length = GetFinalPathNameByHandleW(file, &final[0], length + 1, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    }
    CloseHandle(file);
    if (length == 0 || length >= final.size()) return path;
    final.resize(length);
    return final;
}

// Puts the finished temporary file in the place of the destination. An existing file is
// replaced by the system's replacement, which keeps the file's attributes and access
// rights; where the volume has none, by a rename.
bool SwapIn(const std::wstring& temporary, const std::wstring& target, bool replaceExisting, uint32_t& error)
{
    const bool exists = GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES;
    if (exists && replaceExisting) {
        if (ReplaceFileW(target.c_str(), temporary.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr))
            return true;
        error = GetLastError();
        if (error != ERROR_NOT_SUPPORTED && error != ERROR_INVALID_FUNCTION && error != ERROR_CALL_NOT_IMPLEMENTED)
            return false;
    }
    DWORD flags = MOVEFILE_WRITE_THROUGH | (replaceExisting ? MOVEFILE_REPLACE_EXISTING : 0);
    if (MoveFileExW(temporary.c_str(), target.c_str(), flags)) return true;
    error = GetLastError();
    return false;
}

} // namespace

bool Win32FileSystem::LoadFile(const std::string& path, std::string& bytes, uint32_t& error)
{
    bytes.clear();
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error = GetLastError();
        return false;
    }
    DWORD high = 0;
    DWORD size = GetFileSize(file, &high);
    // An empty file counts as a failed open, with whatever code the system holds.
    if ((size == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) || high != 0 || size == 0) {
        error = GetLastError();
        CloseHandle(file);
        return false;
    }
    try {
        bytes.resize(size);
    } catch (const std::exception&) { // bad_alloc, or length_error in a 32-bit process
        // Loaded whole or not at all; a 32-bit process may not find room for a huge file.
        error = ERROR_NOT_ENOUGH_MEMORY;
        CloseHandle(file);
        return false;
    }
    DWORD done = 0;
    while (done < size) {
        DWORD got = 0;
        if (!ReadFile(file, &bytes[done], size - done, &got, nullptr) || got == 0) {
            error = GetLastError();
            CloseHandle(file);
            bytes.clear();
            return false;
        }
        done += got;
    }
    CloseHandle(file);
    return true;
}

bool Win32FileSystem::StoreFile(const std::string& path, const std::string& bytes, bool replaceExisting,
                                uint32_t& error)
{
    const std::wstring target = FinalPath(LongPath(path));
    if (target.empty()) {
        error = ERROR_INVALID_NAME;
        return false;
    }
    // Read-only, hidden and system files are not replaced: the system refuses to rewrite
    // them in place, and a replacement would lose their attributes. Nor is a folder.
    DWORD attributes = GetFileAttributesW(target.c_str());
    const DWORD kept =
        FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DIRECTORY;
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & kept)) {
        error = ERROR_ACCESS_DENIED;
        return false;
    }
    // Beside the file itself, so that the swap stays on one volume.
    const std::wstring temporary = target + L".~blendor";
    HANDLE file =
        CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    bool ok = file != INVALID_HANDLE_VALUE;
    if (ok) {
        ok = WriteAll(file, bytes.data(), bytes.size()) && FlushFileBuffers(file);
        if (!ok) error = GetLastError();
        CloseHandle(file);
    } else {
        error = GetLastError();
    }
    if (ok) ok = SwapIn(temporary, target, replaceExisting, error);
    if (!ok) DeleteFileW(temporary.c_str());
    return ok;
}

std::unique_ptr<OutputFile> Win32FileSystem::CreateOutputFile(const std::string& path)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return nullptr;
    return std::unique_ptr<OutputFile>(new Win32OutputFile(file));
}

bool Win32FileSystem::FileExists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool Win32FileSystem::HoldsData(const std::string& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return false;
    return !(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && (data.nFileSizeLow != 0 || data.nFileSizeHigh != 0);
}

bool Win32FileSystem::MakeDirectory(const std::string& path)
{
    return CreateDirectoryA(path.c_str(), nullptr) != 0;
}

bool Win32FileSystem::ListFolder(const std::string& pattern, std::vector<FolderItem>& items)
{
    items.clear();
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return false;
    do {
        FolderItem item;
        item.Name = found.cFileName;
        item.Folder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        item.ReadOnly = (found.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
        item.Hidden = (found.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) != 0;
        item.System = (found.dwFileAttributes & FILE_ATTRIBUTE_SYSTEM) != 0;
        items.push_back(item);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return true;
}
