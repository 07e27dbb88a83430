#pragma once
// Merges a window-class table (CLASS_INI lines of the control file). The merge itself
// comes with a later change: until then a valid line is checked, logged and left alone.

#include <string>

#include "MergeContext.h"

class ClassTableMerge {
public:
    explicit ClassTableMerge(MergeContext& context) : Context(context) {}

    // Paths are used as the control line gives them. Always 0; the caller ignores it.
    int Run(const std::string& src, const std::string& dest, bool writeWithIniFunctions);

private:
    MergeContext& Context;
};
