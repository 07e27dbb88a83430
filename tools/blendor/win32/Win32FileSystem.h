#pragma once
// FileSystem on the Win32 file functions. Every file is opened without sharing. Files are
// reached through the wide functions, with the long-path prefix, so that every name the
// control file gives is meant (see Win32Names), and a name beside a destination of 251 to
// 259 characters, or a link's target, may pass MAX_PATH.

#include "FileSystem.h"

class Win32FileSystem : public FileSystem {
public:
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
};
