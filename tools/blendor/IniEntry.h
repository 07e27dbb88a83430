#pragma once

#include <string>

// One line of an INI file that is not a section header; comment lines and lines without
// '=' are entries too (their whole text is the key).
struct IniEntry {
    std::string Section; // empty before the first header
    std::string Key;
    std::string Value;
};
