#pragma once
// The system's private-profile (INI) functions, as the merge tool uses them. The Win32
// layer calls the real ones; nothing else in the tool depends on them.

#include <cstdint>
#include <string>

class ProfileStore {
public:
    virtual ~ProfileStore() = default;
    virtual unsigned ReadInt(const std::string& section, const std::string& key, unsigned fallback,
                             const std::string& file) = 0;
    // The whole section as a sequence of zero-terminated "name=value" strings.
    virtual std::string ReadSection(const std::string& section, const std::string& file) = 0;
    // The changes answer the system's error code, 0 when done.
    virtual uint32_t WriteKey(const std::string& section, const std::string& key, const std::string& value,
                              const std::string& file) = 0;
    virtual uint32_t DeleteKey(const std::string& section, const std::string& key, const std::string& file) = 0;
    virtual uint32_t DeleteSection(const std::string& section, const std::string& file) = 0;
};
