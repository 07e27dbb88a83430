#pragma once
// The named flags of a window class. The order is the order of the "[CLASSINFO]" lines
// written; a value is a bit mask, and "ToolBar" has no bit of its own (NoSpace together
// with NoSpaceLine).

#include <cstddef>
#include <cstdint>
#include <string>

struct ClassFlag {
    const char* Name;
    uint32_t Value;
};

class ClassFlags {
public:
    static constexpr size_t kCount = 26;
    static const ClassFlag kTable[kCount];

    // The flag of that name, letter case ignored; null for an unknown name.
    static const ClassFlag* Find(const std::string& name);
    // A class is listed under a flag only when it has all of the flag's bits: a class with
    // NoSpace alone must not come back from its list with NoSpaceLine as well.
    static bool Has(uint32_t flags, const ClassFlag& flag) { return (flags & flag.Value) == flag.Value; }
};
