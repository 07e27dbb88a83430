#pragma once
// INI files as the standard merge reads and writes them.

#include <string>
#include <string_view>

#include "IniEntry.h"
#include "IniList.h"
#include "TextFile.h"

class IniFormat {
public:
    // A line with '=': the key loses its trailing spaces (tabs stay), the value its leading
    // blanks. Any other line is a key with an empty value and no '='.
    static IniEntry ParseLine(std::string_view line, const std::string& section);

    // Appends one entry per line that is not a section header or empty. Lines are taken whole.
    static void Load(TextFile& file, IniList& list);

    // Section-less entries first, then the others in list order with a header (after an
    // empty line) wherever the section differs byte for byte from the last header written.
    // "key=value", or the key alone when the line had no '='; every line ends in CR LF.
    // With mark, the text begins with a UTF-8 byte-order mark.
    static std::string Render(const IniList& list, bool mark = false);
};
