#pragma once
// The key-definition file beside the driver, as private-profile sections and keys, and the
// key-map listing written beside it.

#include <string>

struct ListingTime {
    int year, month, day, hour, minute, second;
};

class DefinitionFile {
public:
    virtual ~DefinitionFile() = default;

    virtual bool Exists() = 0;
    virtual std::string Path() = 0;
    // The whole section: its entries in file order, each ended by a NUL.
    virtual std::string ReadSection(const char* section) = 0;
    virtual unsigned ReadInt(const char* section, const char* key, unsigned defaultValue) = 0;
    virtual std::string ReadString(const char* section, const char* key, const char* defaultValue) = 0;

    // The local time for the listing's header.
    virtual ListingTime LocalTime() = 0;
    // Replaces the listing with these bytes; failures are not reported.
    virtual void WriteListing(const std::string& bytes) = 0;
};
