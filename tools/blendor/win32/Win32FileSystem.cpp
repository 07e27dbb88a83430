#include "Win32FileSystem.h"

#include <windows.h>

#include <new>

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

// A path the system takes beyond MAX_PATH: the temporary file beside a destination whose
// name is near the limit must still be possible.
std::string LongPath(const std::string& path)
{
    if (path.size() < MAX_PATH) return path;
    if (path.compare(0, 2, "\\\\") == 0) return "\\\\?\\UNC\\" + path.substr(2);
    return "\\\\?\\" + path;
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
    // Read-only, hidden and system files are not replaced: the system refuses to rewrite
    // them in place, and a replacement would lose their attributes.
    DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM))) {
        error = ERROR_ACCESS_DENIED;
        return false;
    }
    // Beside the destination, so that the final move stays on one volume.
    const std::string temporaryPath = LongPath(path + ".~blendor");
    const char* temporary = temporaryPath.c_str();
    HANDLE file = CreateFileA(temporary, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    bool ok = file != INVALID_HANDLE_VALUE;
    if (ok) {
        ok = WriteAll(file, bytes.data(), bytes.size()) && FlushFileBuffers(file);
        if (!ok) error = GetLastError();
        CloseHandle(file);
    } else {
        error = GetLastError();
    }
    if (ok) {
        DWORD flags = MOVEFILE_WRITE_THROUGH | (replaceExisting ? MOVEFILE_REPLACE_EXISTING : 0);
        ok = MoveFileExA(temporary, LongPath(path).c_str(), flags) != 0;
        if (!ok) error = GetLastError();
    }
    if (!ok) DeleteFileA(temporary);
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
