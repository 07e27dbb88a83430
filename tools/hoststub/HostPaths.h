#pragma once
// Paths typed on the Linux side ("/work/x.kvd") made usable by the Windows API under Wine.

#include <string>

class HostPaths {
public:
    // A path starting with '/' becomes Wine's DOS name for it (Z:\...); any other path, or
    // any path when not running under Wine, is returned unchanged.
    static std::string ToWindows(const std::string& path);
};
