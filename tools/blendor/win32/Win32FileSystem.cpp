/*
 * Carries out the file operations of the merge tool with the wide Win32 functions. Paths arrive in
 * the tool's 8-bit notation; LongPath makes them absolute and prefixed for the system, and
 * NamesPath turns a resolved path back. Inspect and FinalPath share OpenForProperties and
 * PropertiesOf. Apart from the output file, which keeps its handle until it is destroyed, each
 * operation closes what it opened before it returns. Where an error code is handed out, it is the
 * thread's last error, read before closing the handle could change it.
 */
#include "Win32FileSystem.h"

#include <windows.h>

#include <new>
#include <string>
#include <vector>

#include "PathName.h"
#include "Win32Names.h"

namespace {

bool WriteAll(HANDLE file, const char* data, size_t size)
{
    while (size > 0) {
        // WriteFile takes a 32-bit count, so a larger size goes out in pieces of at most
        // 0x10000000 bytes.
        DWORD chunk = size > 0x10000000 ? 0x10000000 : static_cast<DWORD>(size);
        DWORD written = 0;
        // A write of no bytes counts as failed; otherwise the loop would never end.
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
    // Takes over the open handle; the destructor closes it, so nobody else may.
    explicit Win32OutputFile(HANDLE file) : File(file) {}
    ~Win32OutputFile() override { CloseHandle(File); }
    void Write(const std::string& bytes) override { WriteAll(File, bytes.data(), bytes.size()); }

private:
    HANDLE File;
};

// The wide form of a path, absolute and with the long-path prefix: only the wide file
// functions take every name and paths beyond MAX_PATH, and a temporary name beside a
// destination of 251 to 259 characters passes it.
std::wstring LongPath(const std::string& path)
{
    const std::wstring wide = Win32Names::Wide(path);
    // An empty result means that the path has no usable absolute form; Inspect and FinalPath test
    // for it before they open anything.
    if (wide.empty()) return std::wstring();
    // Asked with no buffer, the function gives the size with the terminating zero; with a buffer
    // that fits, the length without it. For "C:\a" that is 5, then 4. A length not below the size
    // therefore means the path no longer fitted, and the resize below drops the zero.
    DWORD size = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (size == 0) return std::wstring();
    std::wstring full(size, L'\0');
    DWORD length = GetFullPathNameW(wide.c_str(), size, &full[0], nullptr);
    if (length == 0 || length >= size) return std::wstring();
    full.resize(length);
    // A prefixed path stays as it is, "\\server\share" becomes "\\?\UNC\server\share" and "C:\a"
    // becomes "\\?\C:\a". The test for two backslashes has to come second, because a prefixed path
    // begins with them too.
    if (full.compare(0, 4, L"\\\\?\\") == 0) return full;
    if (full.compare(0, 2, L"\\\\") == 0) return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

// The tool's form of a wide path, without the long-path prefix.
std::string NamesPath(const std::wstring& wide)
{
    std::wstring path = wide;
    // The longer prefix is tested first, since it begins with the shorter one: "\\?\UNC\server\x"
    // has to become "\\server\x", not "UNC\server\x".
    if (path.compare(0, 8, L"\\\\?\\UNC\\") == 0)
        path = L"\\\\" + path.substr(8);
    else if (path.compare(0, 4, L"\\\\?\\") == 0)
        path = path.substr(4);
    return Win32Names::Names(path);
}

// Has to follow the failed call directly, before another system call replaces the code. It returns
// false so that a caller can report and leave in one statement.
bool Failed(uint32_t& error)
{
    error = GetLastError();
    return false;
}

// Opened for its attributes only, which a file held open without sharing allows too; a
// link is followed to its target.
HANDLE OpenForProperties(const std::wstring& path)
{
    // Without the backup flag a folder could not be opened this way.
    return CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

FileProperties PropertiesOf(HANDLE file)
{
    FileProperties properties;
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(file, &info)) return properties;
    properties.Found = true;
    // The system gives the size in two 32-bit halves: a high half of 1 and a low half of 0 make
    // 4294967296 bytes.
    properties.Size = (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    properties.Folder = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    properties.ReadOnly = (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
    properties.Hidden = (info.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) != 0;
    properties.System = (info.dwFileAttributes & FILE_ATTRIBUTE_SYSTEM) != 0;
    // The number of hard links, that is, of directory entries that lead to this same file.
    properties.Names = info.nNumberOfLinks;
    return properties;
}

} // namespace

bool Win32FileSystem::LoadFile(const std::string& path, std::string& bytes, uint32_t& error)
{
    // Every failure below leaves the bytes empty, never a part of the file.
    bytes.clear();
    HANDLE file =
        CreateFileW(LongPath(path).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error = GetLastError();
        return false;
    }
    DWORD high = 0;
    // INVALID_FILE_SIZE can also be the low half of a real size, so the last error decides. A high
    // half other than 0 means 4 GiB or more, which is refused.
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
    // ReadFile may deliver less than asked for, so reading goes on behind what has come. No bytes
    // before the expected size is reached counts as a failure and ends the loop.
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

// An existing file is emptied. The handle passes to the returned object, and until that is
// destroyed nobody else can open the file to read or write it. Null when it cannot be created.
std::unique_ptr<OutputFile> Win32FileSystem::CreateOutputFile(const std::string& path)
{
    HANDLE file =
        CreateFileW(LongPath(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return nullptr;
    return std::unique_ptr<OutputFile>(new Win32OutputFile(file));
}

// True for a folder as well. The attributes are those of the name itself, so a link whose target
// is gone still exists here, while Inspect follows it and fails to open it.
bool Win32FileSystem::FileExists(const std::string& path)
{
    return GetFileAttributesW(LongPath(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// A path that cannot be opened gives the default properties, whatever the reason; the caller
// cannot tell a missing file from a refused one.
FileProperties Win32FileSystem::Inspect(const std::string& path)
{
    FileProperties properties;
    const std::wstring wide = LongPath(path);
    if (wide.empty()) return properties;
    HANDLE file = OpenForProperties(wide);
    if (file == INVALID_HANDLE_VALUE) return properties;
    properties = PropertiesOf(file);
    CloseHandle(file);
    return properties;
}

// Makes the last folder of the path only. False also when it is already there or its parent is
// missing.
bool Win32FileSystem::MakeDirectory(const std::string& path)
{
    return CreateDirectoryW(LongPath(path).c_str(), nullptr) != 0;
}

bool Win32FileSystem::ListFolder(const std::string& pattern, std::vector<FolderItem>& items)
{
    items.clear();
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(Win32Names::Wide(pattern).c_str(), &found);
    // A pattern that nothing matches ends here too, with an empty list.
    if (search == INVALID_HANDLE_VALUE) return false;
    do {
        FolderItem item;
        item.Name = Win32Names::Names(found.cFileName);
        // In a do loop, continue goes on to the condition, so the next entry is still fetched.
        if (item.Name.empty()) continue; // no name the tool can hand back
        item.Folder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        item.ReadOnly = (found.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
        item.Hidden = (found.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) != 0;
        item.System = (found.dwFileAttributes & FILE_ATTRIBUTE_SYSTEM) != 0;
        items.push_back(item);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return true;
}

// Three results are possible: the target's path with its properties, the absolute path with
// default properties when the file cannot be opened (as for one that does not exist yet), or an
// empty text when the path cannot be made absolute or the system cannot name the target.
std::string Win32FileSystem::FinalPath(const std::string& path, FileProperties& properties)
{
    properties = FileProperties();
    const std::wstring wide = LongPath(path);
    if (wide.empty()) return std::string();
    HANDLE file = OpenForProperties(wide);
    if (file == INVALID_HANDLE_VALUE) return NamesPath(wide);
    properties = PropertiesOf(file);
    std::wstring final(MAX_PATH, L'\0');
    DWORD length = GetFinalPathNameByHandleW(file, &final[0], MAX_PATH, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    // When the buffer is too small, the length is the size needed with the terminating zero,
    // otherwise the length without it. The second call gets that size and one more; if even this
    // does not fit, the check after closing gives an empty path.
    if (length >= MAX_PATH) {
        final.assign(length + 1, L'\0');
        length = GetFinalPathNameByHandleW(file, &final[0], length + 1, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    }
    CloseHandle(file);
    if (length == 0 || length >= final.size()) return std::string();
    final.resize(length);
    return NamesPath(final);
}

// A file already there is emptied first. The flush makes success mean that the system has been
// told to put the bytes on the disk; after a failure the partly written file stays.
bool Win32FileSystem::WriteNew(const std::string& path, const std::string& bytes, uint32_t& error)
{
    HANDLE file =
        CreateFileW(LongPath(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return Failed(error);
    const bool ok = WriteAll(file, bytes.data(), bytes.size()) && FlushFileBuffers(file);
    // The chain stops at the first step that fails, so the last error belongs to that step.
    if (!ok) error = GetLastError();
    CloseHandle(file);
    return ok;
}

bool Win32FileSystem::Overwrite(const std::string& path, const std::string& bytes, uint32_t& error)
{
    // OPEN_EXISTING keeps the file itself, with its attributes and hard links, and fails when
    // there is none. SetEndOfFile cuts at the position where WriteAll stopped, so it has to come
    // after it: 60 bytes over 100 leave 60.
    HANDLE file = CreateFileW(LongPath(path).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return Failed(error);
    // Written over, then cut: the file is never shorter than its new contents meanwhile.
    const bool ok = WriteAll(file, bytes.data(), bytes.size()) && SetEndOfFile(file) && FlushFileBuffers(file);
    if (!ok) error = GetLastError();
    CloseHandle(file);
    return ok;
}

bool Win32FileSystem::Replace(const std::string& target, const std::string& replacement, const std::string& backup,
                              uint32_t& error)
{
    // The former target goes to the backup name and the replacement takes over the target's name.
    // The flag lets this go on when the target's attributes or access rights cannot be merged into
    // the replacement.
    if (ReplaceFileW(LongPath(target).c_str(), LongPath(replacement).c_str(), LongPath(backup).c_str(),
                     REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr))
        return true;
    return Failed(error);
}

bool Win32FileSystem::Move(const std::string& from, const std::string& to, bool replaceExisting, uint32_t& error)
{
    // Write-through makes the call return only after the move is done on the disk. Copying is not
    // allowed by these flags, so a file cannot move to another volume; without replaceExisting, a
    // target that exists makes the call fail.
    const DWORD flags = MOVEFILE_WRITE_THROUGH | (replaceExisting ? MOVEFILE_REPLACE_EXISTING : 0);
    if (MoveFileExW(LongPath(from).c_str(), LongPath(to).c_str(), flags)) return true;
    return Failed(error);
}

// False for a missing file and for a read-only one alike.
bool Win32FileSystem::Remove(const std::string& path)
{
    return DeleteFileW(LongPath(path).c_str()) != 0;
}
