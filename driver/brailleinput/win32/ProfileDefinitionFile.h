#pragma once
// The key-definition file beside a module (the driver DLL: its own path with the extension
// "kmp"), read with the system's private-profile functions, and the key-map listing beside
// it (extension "BralKeyMap").

#include <windows.h>

#include "DefinitionFile.h"

class ProfileDefinitionFile : public DefinitionFile {
public:
    // The file of the given module.
    explicit ProfileDefinitionFile(HMODULE module);
    // A file named directly (the checking tool); the listing goes beside it.
    explicit ProfileDefinitionFile(const std::string& path);

    bool Exists() override;
    std::string Path() override { return path; }
    std::string ReadSection(const char* section) override;
    unsigned ReadInt(const char* section, const char* key, unsigned defaultValue) override;
    std::string ReadString(const char* section, const char* key, const char* defaultValue) override;
    ListingTime LocalTime() override;
    void WriteListing(const std::string& bytes) override;

    // The path with another extension (".BralKeyMap").
    std::string WithExtension(const char* extension) const;

private:
    std::string path;
};
