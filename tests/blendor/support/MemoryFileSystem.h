#pragma once
// An in-memory FileSystem for engine tests: files by exact path, folders, and switches
// that make opens or stores fail the way the system would.

#include <map>
#include <set>
#include <string>

#include "FileSystem.h"

class MemoryFileSystem : public FileSystem {
public:
    static constexpr uint32_t kFileNotFound = 2;
    static constexpr uint32_t kAccessDenied = 5;
    static constexpr uint32_t kSharingViolation = 32;
    static constexpr uint32_t kFileExists = 80;

    std::map<std::string, std::string> Files;
    std::set<std::string> Folders;
    std::set<std::string> Locked;     // opened elsewhere without sharing
    std::set<std::string> Unwritable; // StoreFile fails for these
    std::set<std::string> ReadOnly;   // listed with the read-only attribute
    unsigned Stores = 0;

    bool LoadFile(const std::string& path, std::string& bytes, uint32_t& error) override;
    bool StoreFile(const std::string& path, const std::string& bytes, bool replaceExisting, uint32_t& error) override;
    std::unique_ptr<OutputFile> CreateOutputFile(const std::string& path) override;
    bool FileExists(const std::string& path) override;
    bool HoldsData(const std::string& path) override;
    bool MakeDirectory(const std::string& path) override;
    bool ListFolder(const std::string& pattern, std::vector<FolderItem>& items) override;
};
