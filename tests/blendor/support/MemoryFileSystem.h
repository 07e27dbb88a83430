#pragma once
// An in-memory FileSystem for engine tests: files by exact path, folders, and switches
// that make opens or writes fail the way the system would. Links behave as on Windows:
// a symbolic link answers for itself when asked by path (it exists, it is listed with its
// own attributes) and leads to its target when opened; the names of a hard-linked file
// share its contents until one of them is replaced by another file. A file opened for
// writing (the log) is held without sharing until its handle is closed, as on Windows:
// nothing else can open, rename, replace or remove it meanwhile.
//
// A run can be stopped after any single step of writing a file, as by a PC switched off:
// each part of a write (a new file is created empty, then filled in two parts; a file
// rewritten in place gets its new contents in two parts over the old ones and is then
// cut), each rename of a replacement, each move, each removal and each change through the
// profile functions (MemoryProfileStore, when given this file system) is one step. The step
// that reaches StopAfter throws Stopped once it is done.

#include <map>
#include <set>
#include <string>
#include <vector>

#include "FileSystem.h"

class MemoryFileSystem : public FileSystem {
public:
    static constexpr uint32_t kFileNotFound = 2;
    static constexpr uint32_t kAccessDenied = 5;
    static constexpr uint32_t kSharingViolation = 32;
    static constexpr uint32_t kDiskFull = 112;
    static constexpr uint32_t kAlreadyExists = 183;
    // What the system's replacement reports when it stops half-way.
    static constexpr uint32_t kUnableToRemoveReplaced = 1175;
    static constexpr uint32_t kUnableToMoveReplacement = 1176;
    static constexpr uint32_t kUnableToMoveReplacement2 = 1177;

    std::map<std::string, std::string> Files;
    std::set<std::string> Folders;
    std::set<std::string> Locked;                 // opened elsewhere without sharing
    std::set<std::string> Unwritable;             // nothing can be written there
    std::set<std::string> ReadOnly;               // with the read-only attribute
    std::set<std::string> Hidden;                 // with the hidden attribute
    std::map<std::string, std::string> Links;     // symbolic link -> its target
    std::vector<std::set<std::string>> HardLinks; // the names of one file each

    // Failures injected into the writing steps.
    uint32_t ReplaceFailure = 0;     // Replace fails so, leaving the files as the system does
    std::set<std::string> FailMoves; // Move to these paths fails
    unsigned FailOverwrites = 0;     // so many Overwrite calls fail half-way (disk full)

    // How often new contents were put under each name (written, replaced or moved there).
    std::map<std::string, unsigned> Writes;

    struct Stopped {};
    unsigned Steps = 0;                             // steps taken so far
    unsigned StopAfter = 0;                         // 0: never stop
    std::map<std::string, unsigned> OpenForWriting; // path -> handles open

    bool LoadFile(const std::string& path, std::string& bytes, uint32_t& error) override;
    std::unique_ptr<OutputFile> CreateOutputFile(const std::string& path) override;
    bool FileExists(const std::string& path) override;
    FileProperties Inspect(const std::string& path) override;
    bool MakeDirectory(const std::string& path) override;
    bool ListFolder(const std::string& pattern, std::vector<FolderItem>& items) override;
    std::string FinalPath(const std::string& path, FileProperties& properties) override;
    bool WriteNew(const std::string& path, const std::string& bytes, uint32_t& error) override;
    bool Overwrite(const std::string& path, const std::string& bytes, uint32_t& error) override;
    bool Replace(const std::string& target, const std::string& replacement, const std::string& backup,
                 uint32_t& error) override;
    bool Move(const std::string& from, const std::string& to, bool replaceExisting, uint32_t& error) override;
    bool Remove(const std::string& path) override;

    // A change as the system's profile functions make it: the file (made when missing) is
    // written whole with its new contents, in one step. False when it cannot be written.
    bool ChangeWhole(const std::string& path, const std::string& bytes, uint32_t& error);

private:
    friend class MemoryOutputFile;
    void Step();
    bool IsOpen(const std::string& path) const;
    std::string Resolve(const std::string& path) const;
    bool IsFolder(const std::string& path) const;
    // The names that share the file at path, path itself included.
    std::set<std::string> NamesOf(const std::string& path) const;
    // Puts contents under a name and under every other name of the same file.
    // done: the whole contents, counted in Writes.
    void SetContents(const std::string& path, const std::string& bytes, bool done = true);
    // The name becomes a file of its own (or none), leaving its hard-link group.
    void Detach(const std::string& path);
    void Rename(const std::string& from, const std::string& to);
};
