#pragma once
// Expected file contents as the tests write them: with LF line ends, made CRLF as the
// tool writes, and the class table's "[CLASSINFO]" section.

#include <map>
#include <string>

#include "ClassFlags.h"

inline std::string Crlf(const std::string& text)
{
    std::string out;
    for (char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
}

// The "[CLASSINFO]" section as written: every flag in table order, these with their lists.
inline std::string Info(const std::map<std::string, std::string>& lists)
{
    std::string text = "\n[CLASSINFO]\n";
    for (const ClassFlag& flag : ClassFlags::kTable) {
        auto found = lists.find(flag.Name);
        text += std::string(flag.Name) + "=" + (found == lists.end() ? "" : found->second) + "\n";
    }
    return text + "\n";
}
