#include "MemoryFileSystem.h"

#include "PathName.h"
#include "TextTools.h"

namespace {

class MemoryOutputFile : public OutputFile {
public:
    explicit MemoryOutputFile(std::string& target) : Target(target) {}
    void Write(const std::string& bytes) override { Target += bytes; }

private:
    std::string& Target;
};

// '*' matches any run of characters, '?' one; letter case is ignored as on Windows.
// Linear: on a failed match only the last '*' takes one more character.
bool Matches(const char* pattern, const char* name)
{
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*name != '\0') {
        if (*pattern == '*') {
            star = pattern++;
            resume = name;
        } else if (*pattern != '\0' &&
                   (*pattern == '?' || TextTools::FoldAscii(*pattern) == TextTools::FoldAscii(*name))) {
            ++pattern;
            ++name;
        } else if (star) {
            pattern = star + 1;
            name = ++resume;
        } else {
            return false;
        }
    }
    while (*pattern == '*') ++pattern;
    return *pattern == '\0';
}

} // namespace

bool MemoryFileSystem::LoadFile(const std::string& path, std::string& bytes, uint32_t& error)
{
    bytes.clear();
    auto file = Files.find(path);
    if (file == Files.end()) {
        error = kFileNotFound;
        return false;
    }
    if (Locked.count(path)) {
        error = kSharingViolation;
        return false;
    }
    if (file->second.empty()) {
        error = 0;
        return false;
    }
    bytes = file->second;
    return true;
}

bool MemoryFileSystem::StoreFile(const std::string& path, const std::string& bytes, bool replaceExisting,
                                 uint32_t& error)
{
    if (Unwritable.count(path) || Locked.count(path)) {
        error = kAccessDenied;
        return false;
    }
    if (!replaceExisting && Files.count(path)) {
        error = kFileExists;
        return false;
    }
    Files[path] = bytes;
    ++Stores;
    return true;
}

std::unique_ptr<OutputFile> MemoryFileSystem::CreateOutputFile(const std::string& path)
{
    if (Unwritable.count(path)) return nullptr;
    Files[path].clear();
    return std::unique_ptr<OutputFile>(new MemoryOutputFile(Files[path]));
}

bool MemoryFileSystem::FileExists(const std::string& path)
{
    return Files.count(path) || Folders.count(path);
}

bool MemoryFileSystem::HoldsData(const std::string& path)
{
    auto file = Files.find(path);
    return file != Files.end() && !file->second.empty();
}

bool MemoryFileSystem::MakeDirectory(const std::string& path)
{
    return Folders.insert(path).second;
}

bool MemoryFileSystem::ListFolder(const std::string& pattern, std::vector<FolderItem>& items)
{
    items.clear();
    const std::string folder = PathName::DriveAndDirectory(pattern);
    std::string namePattern = pattern.substr(folder.size());
    if (namePattern == "*.*") namePattern = "*"; // as on Windows: also names without a dot
    auto visit = [&](const std::string& path, bool isFolder) {
        std::string trimmed = path;
        if (!trimmed.empty() && trimmed.back() == '\\') trimmed.pop_back();
        if (PathName::DriveAndDirectory(trimmed) != folder) return;
        const std::string name = trimmed.substr(folder.size());
        if (name.empty() || !Matches(namePattern.c_str(), name.c_str())) return;
        FolderItem item;
        item.Name = name;
        item.Folder = isFolder;
        item.ReadOnly = ReadOnly.count(path) > 0;
        items.push_back(item);
    };
    for (const auto& file : Files) visit(file.first, false);
    for (const auto& folderPath : Folders) visit(folderPath, true);
    return FileExists(folder) || !items.empty();
}
