#pragma once
// What the host's key callback receives for a chord, written from the code-word rules (one
// code byte per held key, highest index lowest, at most four, bit 31 set; routing number of the
// highest routing key) and not from the driver's code: the stand-in's line for it, and the
// check that a line the stand-in printed can only have come from keys a display has.

#include <optional>
#include <set>
#include <string>

#include "KeyPool.h"

class ChordCode {
public:
    // "JFWKEYFUNC 0x8000xxxx n" for these key-table indexes held together; nothing when the
    // word is empty (only index 0, or no key).
    static std::optional<std::string> Line(const std::set<int>& indexes);
    // Empty when `line` can come from keys of the pool; else why not.
    static std::string Implausible(const std::string& line, const KeyPool& pool);
};
