#pragma once
// Merges per-program settings files listed in a settings index (SETTINGS_INI lines of the
// control file). The merge itself comes with a later change: until then a valid line is
// checked, logged and left alone. It will feed its own merge lines to runMergeLine.

#include <functional>
#include <string>

#include "MergeContext.h"

class SettingsMerge {
public:
    using MergeLineRunner = std::function<void(const std::string& line)>;

    SettingsMerge(MergeContext& context, MergeLineRunner runMergeLine)
        : Context(context), RunMergeLine(std::move(runMergeLine))
    {
    }

    // Paths are used as the control line gives them. Always 0; the caller ignores it.
    int Run(const std::string& src, const std::string& dest);

private:
    MergeContext& Context;
    MergeLineRunner RunMergeLine;
};
