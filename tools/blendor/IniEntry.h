#pragma once

#include <string>

// One line of an INI file that is not a section header; comment lines and lines without
// '=' are entries too (their whole text is the key).
struct IniEntry {
    std::string Section; // empty before the first header
    std::string Key;
    std::string Value;
    // The line had '=': "Key=" is written back with it, since the profile functions read
    // "Key=" as an empty value but a bare "Key" as no value at all (the caller's default).
    bool Equals = false;
};
