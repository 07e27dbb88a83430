#pragma once
// ProfileStore stand-in: preset answers for reads, every write recorded as one text line.
// Given a MemoryFileSystem, every change is also made in the file as the system's profile
// functions make it (the file read by the tests' own INI reader and written anew whole),
// one step of that file system each.

#include <map>
#include <string>
#include <vector>

#include "MemoryFileSystem.h"
#include "ProfileStore.h"

class MemoryProfileStore : public ProfileStore {
public:
    std::map<std::string, unsigned> Ints;        // "section/key"
    std::map<std::string, std::string> Sections; // section -> zero-separated strings
    std::vector<std::string> Calls;
    uint32_t Failure = 0;              // the answer of every change
    MemoryFileSystem* Files = nullptr; // where the changes are made, when given

    unsigned ReadInt(const std::string& section, const std::string& key, unsigned fallback, const std::string&) override
    {
        auto found = Ints.find(section + "/" + key);
        return found == Ints.end() ? fallback : found->second;
    }
    std::string ReadSection(const std::string& section, const std::string&) override
    {
        auto found = Sections.find(section);
        return found == Sections.end() ? std::string() : found->second;
    }
    uint32_t WriteKey(const std::string& section, const std::string& key, const std::string& value,
                      const std::string& file) override
    {
        Calls.push_back("write [" + section + "] " + key + "=" + value + " in " + file);
        return Change(section, &key, &value, file);
    }
    uint32_t DeleteKey(const std::string& section, const std::string& key, const std::string& file) override
    {
        Calls.push_back("delete [" + section + "] " + key + " in " + file);
        return Change(section, &key, nullptr, file);
    }
    uint32_t DeleteSection(const std::string& section, const std::string& file) override
    {
        Calls.push_back("delete [" + section + "] in " + file);
        return Change(section, nullptr, nullptr, file);
    }

private:
    // A key set (key and value), a key deleted (no value) or a section deleted (no key).
    uint32_t Change(const std::string& section, const std::string* key, const std::string* value,
                    const std::string& file);
};
