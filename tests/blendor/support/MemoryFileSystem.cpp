/*
 * Simulates a disk in maps and sets keyed by path, including links, hard links, open files and
 * failures set from outside. A call first tests the conditions that refuse it and sets error, then
 * changes the contents through SetContents or Rename. Step follows each of these changes and may
 * throw Stopped, which leaves the maps as an interruption at that moment would. Files opened
 * through CreateOutputFile are written without steps and stay blocked for other calls until the
 * object is destroyed.
 */
#include "MemoryFileSystem.h"

#include "PathName.h"
#include "TextTools.h"

namespace {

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
            // Matching "a*bc" against "abbc", the star first takes nothing, then fails at the
            // second b, takes one character and succeeds.
            pattern = star + 1;
            name = ++resume;
        } else {
            return false;
        }
    }
    while (*pattern == '*') ++pattern;
    // The name is used up, so whatever pattern remains after trailing stars must be empty.
    return *pattern == '\0';
}

} // namespace

// Writes by path each time, as a handle does: the file stays the handle's until it is closed.
class MemoryOutputFile : public OutputFile {
public:
    // Holds a reference to the file system, which must outlive this object.
    MemoryOutputFile(MemoryFileSystem& files, std::string path) : Owner(files), Path(std::move(path))
    {
        ++Owner.OpenForWriting[Path];
    }
    ~MemoryOutputFile() override
    {
        // The entry has to go at zero, because IsOpen asks only whether one exists.
        if (--Owner.OpenForWriting[Path] == 0) Owner.OpenForWriting.erase(Path);
    }
    void Write(const std::string& bytes) override { Owner.Files[Path] += bytes; }

private:
    MemoryFileSystem& Owner;
    std::string Path;
};

// Called after a change is made, so StopAfter = 2 leaves the second change in place. With 0 the
// steps are counted but nothing is thrown.
void MemoryFileSystem::Step()
{
    ++Steps;
    if (StopAfter != 0 && Steps == StopAfter) throw Stopped();
}

bool MemoryFileSystem::IsOpen(const std::string& path) const
{
    return OpenForWriting.count(path) > 0;
}

std::string MemoryFileSystem::Resolve(const std::string& path) const
{
    std::string resolved = path;
    // The limit of 16 ends a circle of links, which then resolves to whichever path was reached
    // last.
    for (int depth = 0; depth < 16; ++depth) {
        auto link = Links.find(resolved);
        if (link == Links.end()) break;
        resolved = link->second;
    }
    return resolved;
}

// Folders may be stored with a trailing backslash; a path given without one finds them too.
bool MemoryFileSystem::IsFolder(const std::string& path) const
{
    return Folders.count(path) || Folders.count(path + "\\");
}

// Returns at least the path itself, so the number of names is 1 for a file without hard links.
std::set<std::string> MemoryFileSystem::NamesOf(const std::string& path) const
{
    for (const std::set<std::string>& names : HardLinks)
        if (names.count(path)) return names;
    return {path};
}

// Hard links are separate entries in Files, so each name has to receive the bytes. Partial
// contents are written with done false, which keeps them out of Writes.
void MemoryFileSystem::SetContents(const std::string& path, const std::string& bytes, bool done)
{
    for (const std::string& name : NamesOf(path)) {
        Files[name] = bytes;
        if (done) ++Writes[name];
    }
}

void MemoryFileSystem::Detach(const std::string& path)
{
    for (std::set<std::string>& names : HardLinks) names.erase(path);
}

void MemoryFileSystem::Rename(const std::string& from, const std::string& to)
{
    // Must come before the names move over: otherwise the target name would stay in the group of
    // the file it used to name.
    Detach(to);
    // The source must exist, or the lookup would create an empty file; both callers check this
    // first.
    Files[to] = Files[from];
    Files.erase(from);
    // The file keeps its identity: its other names stay its names.
    for (std::set<std::string>& names : HardLinks)
        if (names.erase(from)) names.insert(to);
}

bool MemoryFileSystem::LoadFile(const std::string& path, std::string& bytes, uint32_t& error)
{
    bytes.clear();
    const std::string target = Resolve(path);
    auto file = Files.find(target);
    if (file == Files.end()) {
        error = kFileNotFound;
        return false;
    }
    // A lock counts on the link as well as on the file behind it.
    if (Locked.count(path) || Locked.count(target) || IsOpen(target)) {
        error = kSharingViolation;
        return false;
    }
    // An empty file also returns false, and only error 0 tells it from a failure.
    if (file->second.empty()) {
        error = 0;
        return false;
    }
    bytes = file->second;
    return true;
}

std::unique_ptr<OutputFile> MemoryFileSystem::CreateOutputFile(const std::string& path)
{
    if (Unwritable.count(path) || Locked.count(path) || IsOpen(path)) return nullptr;
    // Creates the file or empties an existing one, even if nothing is written afterwards.
    Files[path].clear();
    return std::unique_ptr<OutputFile>(new MemoryOutputFile(*this, path));
}

bool MemoryFileSystem::FileExists(const std::string& path)
{
    // A link counts as existing even when its target does not, whereas Inspect follows the link
    // and reports nothing found.
    return Files.count(path) || IsFolder(path) || Links.count(path);
}

FileProperties MemoryFileSystem::Inspect(const std::string& path)
{
    FileProperties properties;
    const std::string target = Resolve(path);
    auto file = Files.find(target);
    if (file != Files.end()) {
        properties.Found = true;
        properties.Size = file->second.size();
        properties.ReadOnly = ReadOnly.count(target) > 0;
        properties.Hidden = Hidden.count(target) > 0;
        properties.Names = static_cast<uint32_t>(NamesOf(target).size());
    } else if (IsFolder(target)) {
        properties.Found = true;
        properties.Folder = true;
    }
    return properties;
}

bool MemoryFileSystem::MakeDirectory(const std::string& path)
{
    // False when the same path is already there; a missing parent is no obstacle.
    return Folders.insert(path).second;
}

bool MemoryFileSystem::ListFolder(const std::string& pattern, std::vector<FolderItem>& items)
{
    items.clear();
    const std::string folder = PathName::DriveAndDirectory(pattern);
    std::string namePattern = pattern.substr(folder.size());
    if (namePattern == "*.*") namePattern = "*"; // as on Windows: also names without a dot
    auto visit = [&](const std::string& name, const std::string& path, bool isFolder) {
        if (name.empty() || !Matches(namePattern.c_str(), name.c_str())) return;
        FolderItem item;
        item.Name = name;
        item.Folder = isFolder;
        item.ReadOnly = ReadOnly.count(path) > 0;
        item.Hidden = Hidden.count(path) > 0;
        items.push_back(item);
    };
    // A folder lists itself and its parent first, as every folder but a drive's root does.
    const bool folderExists = FileExists(folder);
    if (folderExists) {
        visit(".", folder, true);
        visit("..", folder, true);
    }
    // Without its trailing backslash a folder is looked up under its parent, and the rest of the
    // path is its name. Attributes are still looked up by the path as stored.
    auto visitPath = [&](const std::string& path, bool isFolder) {
        std::string trimmed = path;
        if (!trimmed.empty() && trimmed.back() == '\\') trimmed.pop_back();
        if (PathName::DriveAndDirectory(trimmed) != folder) return;
        visit(trimmed.substr(folder.size()), path, isFolder);
    };
    for (const auto& file : Files) visitPath(file.first, false);
    for (const auto& link : Links) visitPath(link.first, false); // with the link's own attributes
    for (const auto& folderPath : Folders) visitPath(folderPath, true);
    // An existing folder succeeds even if no name matches. A folder that is not stored itself
    // succeeds if something listed under it matches.
    return folderExists || !items.empty();
}

std::string MemoryFileSystem::FinalPath(const std::string& path, FileProperties& properties)
{
    properties = Inspect(path);
    return Resolve(path);
}

bool MemoryFileSystem::WriteNew(const std::string& path, const std::string& bytes, uint32_t& error)
{
    if (Unwritable.count(path) || Locked.count(path) || IsOpen(path)) {
        // When both reasons apply, access denied wins over the sharing violation.
        error = Unwritable.count(path) ? kAccessDenied : kSharingViolation;
        return false;
    }
    // Three steps, so a stop can leave the file empty, half written or complete; ten bytes pass
    // through lengths 0, 5 and 10.
    SetContents(path, std::string(), false);
    Step();
    SetContents(path, bytes.substr(0, bytes.size() / 2), false);
    Step();
    SetContents(path, bytes);
    Step();
    return true;
}

bool MemoryFileSystem::Overwrite(const std::string& path, const std::string& bytes, uint32_t& error)
{
    if (!Files.count(path)) {
        error = kFileNotFound;
        return false;
    }
    if (Unwritable.count(path) || Locked.count(path) || IsOpen(path)) {
        error = Unwritable.count(path) ? kAccessDenied : kSharingViolation;
        return false;
    }
    // Written over the old contents, which stay behind the part written so far.
    auto over = [&](size_t length) {
        // With "xyz" over "ABCDEFGH" the contents become "xBCDEFGH", then "xyzDEFGH", and only the
        // last SetContents cuts them to "xyz".
        const std::string old = Files[path];
        SetContents(path, bytes.substr(0, length) + (old.size() > length ? old.substr(length) : std::string()), false);
    };
    // Each planned failure is used up by one call and leaves the file half overwritten, so the
    // caller finds damaged contents along with the error.
    if (FailOverwrites > 0) {
        --FailOverwrites;
        over(bytes.size() / 2);
        error = kDiskFull;
        return false;
    }
    over(bytes.size() / 2);
    Step();
    over(bytes.size());
    Step();
    SetContents(path, bytes);
    Step();
    return true;
}

bool MemoryFileSystem::Replace(const std::string& target, const std::string& replacement, const std::string& backup,
                               uint32_t& error)
{
    if (!Files.count(target) || !Files.count(replacement)) {
        error = kFileNotFound;
        return false;
    }
    if (Unwritable.count(target) || Locked.count(target) || IsOpen(target) || IsOpen(replacement)) {
        error = Unwritable.count(target) ? kAccessDenied : kSharingViolation;
        return false;
    }
    if (ReplaceFailure != 0) {
        // Stopped after the old file went to the backup name, or before anything moved.
        if (ReplaceFailure == kUnableToMoveReplacement2) Rename(target, backup);
        // ReplaceFailure is not reset here, so later calls fail in the same way.
        error = ReplaceFailure;
        return false;
    }
    Rename(target, backup); // the old file, with its identity, under the backup name
    // A stop here leaves no file under the target name: the old one is at the backup name and the
    // new one still at the replacement's.
    Step();
    Rename(replacement, target);
    ++Writes[target];
    Step();
    return true;
}

bool MemoryFileSystem::Move(const std::string& from, const std::string& to, bool replaceExisting, uint32_t& error)
{
    if (!Files.count(from)) {
        error = kFileNotFound;
        return false;
    }
    // FailMoves lists destinations, so a move is refused by where it goes, not by where it comes
    // from.
    if (FailMoves.count(to) || Unwritable.count(to) || Locked.count(to) || IsOpen(from) || IsOpen(to)) {
        error = FailMoves.count(to) || Unwritable.count(to) ? kAccessDenied : kSharingViolation;
        return false;
    }
    // FileExists also finds folders and links, so these block a move too unless replaceExisting is
    // set.
    if (FileExists(to) && !replaceExisting) {
        error = kAlreadyExists;
        return false;
    }
    Rename(from, to);
    ++Writes[to];
    Step();
    return true;
}

// Removes one name of a file; its other hard links keep the contents. Folders and links are not in
// Files and give false.
bool MemoryFileSystem::Remove(const std::string& path)
{
    if (IsOpen(path) || !Files.count(path)) return false;
    Detach(path);
    Files.erase(path);
    Step();
    return true;
}

// Follows links and changes the contents in one step, so a stop leaves no partial state. Unlike
// Overwrite, it refuses read-only files and does not require the file to exist.
bool MemoryFileSystem::ChangeWhole(const std::string& path, const std::string& bytes, uint32_t& error)
{
    const std::string target = Resolve(path);
    if (Unwritable.count(target) || Locked.count(target) || IsOpen(target) || ReadOnly.count(target)) {
        // Here the sharing violation takes precedence over access denied, the reverse of WriteNew.
        error = Locked.count(target) || IsOpen(target) ? kSharingViolation : kAccessDenied;
        return false;
    }
    SetContents(target, bytes);
    Step();
    return true;
}
