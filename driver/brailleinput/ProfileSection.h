#pragma once
// A private-profile section as the key-definition file's reader splits it.

#include <string>
#include <vector>

struct ProfileEntry {
    std::string key;
    std::string value;
};

namespace ProfileSection {
// Splits the section text at its NULs; in each entry everything from the first ";" is
// dropped, then it is split at the first "=" and both parts lose spaces at both ends. An
// entry without "=" is a key with an empty value, untrimmed.
std::vector<ProfileEntry> Split(const std::string& text);

// Spaces, then tabs, off both ends.
std::string TrimSpacesThenTabs(const std::string& text);
std::string Trim(const std::string& text, char blank);
}
