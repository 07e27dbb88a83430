/*
 * Declares the ProfileStore overrides that read and change INI files, addressed by section, key
 * and file name.
 */
#pragma once
// ProfileStore on the system's private-profile functions (their wide forms).

#include "ProfileStore.h"

class Win32ProfileStore : public ProfileStore {
public:
    unsigned ReadInt(const std::string& section, const std::string& key, unsigned fallback,
                     const std::string& file) override;
    std::string ReadSection(const std::string& section, const std::string& file) override;
    // Gives 0 on success, otherwise the system's error code, or ERROR_WRITE_FAULT when the system
    // reports none; both deletes do the same.
    uint32_t WriteKey(const std::string& section, const std::string& key, const std::string& value,
                      const std::string& file) override;
    uint32_t DeleteKey(const std::string& section, const std::string& key, const std::string& file) override;
    uint32_t DeleteSection(const std::string& section, const std::string& file) override;
};
