#pragma once
// The tool's own texts are kept as UTF-8 in the sources; the console gets them in the
// OEM code page 850, the log and every written file in Windows-1252. Only the texts are
// converted, never the bytes of the files being merged.

#include <string>

class Codepage {
public:
    static std::string ToOem850(const std::string& utf8);
    static std::string ToAnsi1252(const std::string& utf8);
};
