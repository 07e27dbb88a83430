#pragma once
// FileSystem on the Win32 file functions. Every file is opened without sharing.

#include "FileSystem.h"

class Win32FileSystem : public FileSystem {
public:
    bool LoadFile(const std::string& path, std::string& bytes, uint32_t& error) override;
    bool StoreFile(const std::string& path, const std::string& bytes, bool replaceExisting, uint32_t& error) override;
    std::unique_ptr<OutputFile> CreateOutputFile(const std::string& path) override;
    bool FileExists(const std::string& path) override;
    bool HoldsData(const std::string& path) override;
    bool MakeDirectory(const std::string& path) override;
    bool ListFolder(const std::string& pattern, std::vector<FolderItem>& items) override;
};
