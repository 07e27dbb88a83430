#pragma once
// Stand-ins for the system around the braille keyboard: a key-definition file in memory,
// a keyboard with a US and a German layout that records what it is asked to inject.

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "CBralInputKeys.h"
#include "DefinitionFile.h"
#include "KeyboardSystem.h"

constexpr uintptr_t kUsLayout = 0x04090409;
constexpr uintptr_t kGermanLayout = 0x04070407;
constexpr uintptr_t kSwissGermanLayout = 0x08070807;

// Sections as the private-profile reader hands them over: "k=v\0k=v\0", names without
// regard to case.
class MemoryDefinitionFile : public DefinitionFile {
public:
    // "[Section]" lines start sections; other lines are entries of the last one. Only the
    // first block of a section is read, as the profile functions do.
    explicit MemoryDefinitionFile(const std::string& text = "", bool exists = true) : exists(exists)
    {
        std::string section;
        bool again = false;
        std::size_t start = 0;
        while (start <= text.size()) {
            std::size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            std::string line = text.substr(start, end - start);
            start = end + 1;
            if (line.empty()) continue;
            if (line.front() == '[' && line.back() == ']') {
                section = Fold(line.substr(1, line.size() - 2));
                again = sections.count(section) != 0;
                sections[section];
            } else if (!again) {
                sections[section] += line + '\0';
            }
        }
    }
    bool Exists() override { return exists; }
    std::string Path() override { return "C:\\drivers\\ska24drv.kmp"; }
    std::string ReadSection(const char* section) override
    {
        auto found = sections.find(Fold(section));
        return found == sections.end() ? "" : found->second;
    }
    unsigned ReadInt(const char* section, const char* key, unsigned defaultValue) override
    {
        std::string value;
        return Value(section, key, value) ? static_cast<unsigned>(std::strtoul(value.c_str(), nullptr, 0))
                                          : defaultValue;
    }
    std::string ReadString(const char* section, const char* key, const char* defaultValue) override
    {
        std::string value;
        return Value(section, key, value) ? value : defaultValue;
    }
    ListingTime LocalTime() override { return time; }
    void WriteListing(const std::string& bytes) override { listings.push_back(bytes); }

    bool exists;
    std::map<std::string, std::string> sections;
    ListingTime time{2007, 3, 3, 7, 5, 9};
    std::vector<std::string> listings;

private:
    static std::string Fold(std::string text)
    {
        for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text;
    }
    bool Value(const char* section, const char* key, std::string& value)
    {
        std::string text = ReadSection(section);
        for (std::size_t start = 0; start < text.size();) {
            std::size_t end = text.find('\0', start);
            std::string entry = text.substr(start, end - start);
            start = end + 1;
            std::size_t equals = entry.find('=');
            if (equals != std::string::npos && Fold(entry.substr(0, equals)) == Fold(key)) {
                value = entry.substr(equals + 1);
                return true;
            }
        }
        return false;
    }
};

// A keyboard with two layouts: US, and German (Z and Y swapped, umlauts, AltGr as
// Control+Alt for @ and the euro sign, and one character with all three modifiers). Anything else has no key.
class FakeKeyboard : public KeyboardSystem {
public:
    uint16_t ScanCharacter(uint16_t c, uintptr_t layout, bool /*isNt*/) override
    {
        bool german = (layout & 0xFF) == 0x07;
        if (german) {
            switch (c) {
            case u'z': return 0x59;
            case u'y': return 0x5A;
            case u'Z': return 0x159;
            case u'Y': return 0x15A;
            case u'\u00e4': return 0xDE;
            case u'\u00c4': return 0x1DE;
            case u'\u00f6': return 0xC0;
            case u'\u00fc': return 0xBA;
            case u'\u00df': return 0xDB;
            case u'@': return 0x651;
            case u'\u20ac': return 0x645;
            case u'\u2260': return 0x730;  // Shift, Control and Alt
            }
        } else if (c == u'@') {
            return 0x132;
        }
        if (c >= u'a' && c <= u'z') return static_cast<uint16_t>(c - u'a' + 0x41);
        if (c >= u'A' && c <= u'Z') return static_cast<uint16_t>(0x100 + c - u'A' + 0x41);
        if (c >= u'0' && c <= u'9') return c;
        if (c == u' ') return 0x20;
        if (c == u'\r') return 0x0D;
        return 0xFFFF;
    }
    std::string ToAnsi(uint16_t c) override { return c < 0x100 ? std::string(1, static_cast<char>(c)) : "?"; }
    std::u16string FromAnsi(const std::string& text) override
    {
        std::u16string wide;
        for (unsigned char c : text) wide += static_cast<char16_t>(c);
        return wide;
    }
    int SendKeys(const std::vector<KeyRecord>& records) override
    {
        calls.push_back(records);
        return static_cast<int>(records.size());
    }

    std::vector<std::vector<KeyRecord>> calls;  // one entry per injection
};

// Keystroke shorthands for expected records.
inline KeyRecord Down(uint16_t vk) { return {vk, false}; }
inline KeyRecord Up(uint16_t vk) { return {vk, true}; }
