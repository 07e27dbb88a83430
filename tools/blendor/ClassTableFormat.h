#pragma once
// Class table files as the class-table merge reads and writes them: a "[CLASSID]" section
// of class lines "ID=class name,second text,third text" with their comments, a
// "[CLASSINFO]" section with one ID list per flag, and one section per class ID with its
// colours and cursor offsets.

#include <cstdint>
#include <string>
#include <vector>

#include "ClassRecord.h"
#include "ClassTable.h"
#include "TextFile.h"

class ClassTableFormat {
public:
    static constexpr unsigned kDefaultMaxClassId = 500;

    // A class line: the key must begin with a decimal ID (blanks before it allowed), the
    // value is split at commas, several in a row counting as one; the third text is the
    // whole rest of the value. False for any other line, and for a value without text.
    static bool ParseClassLine(const std::string& line, ClassRecord& record);
    // The same, and idTooLarge for a class line whose ID does not fit 32 bits.
    static bool ReadClassLine(const std::string& line, ClassRecord& record, bool& idTooLarge);

    // What a read found besides the classes.
    struct ReadNotes {
        bool ClassIdSection = false;          // a "[CLASSID]" header
        bool Text = false;                    // any line that is not blank
        std::vector<std::string> IdsTooLarge; // class lines whose ID does not fit 32 bits
    };

    // Two passes: the classes with their comments first, then their flags, colours and
    // cursor offsets, wherever their sections stand. Lines are taken whole.
    static ReadNotes Load(TextFile& file, ClassTable& table);

    // The whole file, every line ending in CR LF; with mark, after a UTF-8 byte-order mark.
    static std::string Render(const ClassTable& table, unsigned maxClassId, bool mark = false);

    // The same values as section, key and value, in the order the profile functions get them.
    struct Setting {
        std::string Section;
        std::string Key;
        std::string Value;
    };
    static std::vector<Setting> Settings(const ClassTable& table, unsigned maxClassId);

    // "%#08x": eight zeros for 0, otherwise "0x" and at least six lower-case digits.
    static std::string Colour(uint32_t colour);
};
