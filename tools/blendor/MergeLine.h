#pragma once
// One line of a merge section of the control file: items "key:value" separated by ';'.

#include <optional>
#include <string>

class Reporter;

struct MergeLine {
    std::optional<std::string> Src;
    std::optional<std::string> Dest;
    std::optional<std::string> Rule;
    bool WriteWithIniFunctions = false;
    bool OnlyIfExist = false;

    // Keys are recognised by their beginning, letter case ignored; values are taken as they
    // stand after the first ':' (blanks included). Later items replace earlier ones.
    static MergeLine Parse(const std::string& text);

    bool IsValid() const { return Src && !Src->empty() && Dest && !Dest->empty(); }
    // Logs why the line is not valid ("!!! Ungültige Zeile! ...").
    void ReportInvalid(Reporter& report) const;
};
