#pragma once
// File and folder access of the merge tool. The Win32 layer implements it with the
// system's file functions; tests use an in-memory stand-in. Error codes are the
// system's own (GetLastError on Windows), shown in messages as they are.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A file opened for writing lines, such as the log.
class OutputFile {
public:
    virtual ~OutputFile() = default;
    virtual void Write(const std::string& bytes) = 0;
};

struct FolderItem {
    std::string Name;
    bool Folder = false;
    bool ReadOnly = false;
    bool Hidden = false;
    bool System = false;
};

// What the guards of the merges look at, always of the file a path leads to: through a
// link, its target's (a link's own size is 0 and its attributes are not the file's).
struct FileProperties {
    bool Found = false; // the file could be opened for its properties
    uint64_t Size = 0;
    bool Folder = false;
    bool ReadOnly = false;
    bool Hidden = false;
    bool System = false;
    uint32_t Names = 1; // hard links: names of the one file
};

class FileSystem {
public:
    virtual ~FileSystem() = default;

    // Loads a whole file, opened without sharing. Fails for a missing, locked, empty or
    // 4 GiB file; error is the system's code at the moment of the failure.
    virtual bool LoadFile(const std::string& path, std::string& bytes, uint32_t& error) = 0;

    // Creates a file anew (an old one is overwritten), opened without sharing. Null on failure.
    virtual std::unique_ptr<OutputFile> CreateOutputFile(const std::string& path) = 0;

    // True when the attributes of the path can be read (of a link: the link's own).
    virtual bool FileExists(const std::string& path) = 0;

    // Taken from an opened handle, so that a link answers for its target.
    virtual FileProperties Inspect(const std::string& path) = 0;

    // True when the path leads to a file that is not empty (whether or not it can be read),
    // and when it exists but its properties cannot be read: such a file is left alone.
    bool HoldsData(const std::string& path);

    // Creates one folder; failures are the caller's to ignore.
    virtual bool MakeDirectory(const std::string& path) = 0;

    // Lists the items that match a pattern with the usual wildcards, in the system's order,
    // with the attributes of each item itself (a link's own). False when the listing
    // cannot be started.
    virtual bool ListFolder(const std::string& pattern, std::vector<FolderItem>& items) = 0;

    // The steps FileWriter builds a safe replacement from; their paths are final paths.
    // The file a path names in the end (a link's target), with its properties as Inspect
    // gives them, from one opening: the path itself, made absolute, when nothing exists
    // there yet; empty when it cannot be formed.
    virtual std::string FinalPath(const std::string& path, FileProperties& properties) = 0;
    // Creates the file anew, writes all bytes and flushes them.
    virtual bool WriteNew(const std::string& path, const std::string& bytes, uint32_t& error) = 0;
    // Writes all bytes into the existing file itself, cuts it to their length and flushes
    // it: the file keeps its identity, so every hard-link name shows the new contents.
    virtual bool Overwrite(const std::string& path, const std::string& bytes, uint32_t& error) = 0;
    // The system's replacement: replacement takes the place and identity (attributes,
    // access rights) of target, whose old contents go to backup. On failure the files are
    // left as the system left them (see FileWriter).
    virtual bool Replace(const std::string& target, const std::string& replacement, const std::string& backup,
                         uint32_t& error) = 0;
    virtual bool Move(const std::string& from, const std::string& to, bool replaceExisting, uint32_t& error) = 0;
    virtual bool Remove(const std::string& path) = 0;
};
