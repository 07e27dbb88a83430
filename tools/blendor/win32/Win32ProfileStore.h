#pragma once
// ProfileStore on the system's private-profile functions.

#include "ProfileStore.h"

class Win32ProfileStore : public ProfileStore {
public:
    unsigned ReadInt(const std::string& section, const std::string& key, unsigned fallback,
                     const std::string& file) override;
    std::string ReadSection(const std::string& section, const std::string& file) override;
    void WriteKey(const std::string& section, const std::string& key, const std::string& value,
                  const std::string& file) override;
    void DeleteKey(const std::string& section, const std::string& key, const std::string& file) override;
    void DeleteSection(const std::string& section, const std::string& file) override;
};
