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

class FileSystem {
public:
    virtual ~FileSystem() = default;

    // Loads a whole file, opened without sharing. Fails for a missing, locked, empty or
    // 4 GiB file; error is the system's code at the moment of the failure.
    virtual bool LoadFile(const std::string& path, std::string& bytes, uint32_t& error) = 0;

    // Writes a whole file so that it is either replaced completely or left as it was:
    // the bytes go to a temporary file beside it, which then takes its place. Without
    // replaceExisting an existing file is kept and the call fails.
    virtual bool StoreFile(const std::string& path, const std::string& bytes, bool replaceExisting,
                           uint32_t& error) = 0;

    // Creates a file anew (an old one is overwritten), opened without sharing. Null on failure.
    virtual std::unique_ptr<OutputFile> CreateOutputFile(const std::string& path) = 0;

    // True when the attributes of the path can be read.
    virtual bool FileExists(const std::string& path) = 0;

    // True when the path is a file that is not empty (whether or not it can be read).
    virtual bool HoldsData(const std::string& path) = 0;

    // Creates one folder; failures are the caller's to ignore.
    virtual bool MakeDirectory(const std::string& path) = 0;

    // Lists the items that match a pattern with the usual wildcards, in the system's order.
    // False when the listing cannot be started.
    virtual bool ListFolder(const std::string& pattern, std::vector<FolderItem>& items) = 0;
};
