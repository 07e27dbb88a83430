#pragma once
// What every merge of one run shares: the system's services, the console and log, the
// program directory and the number of the control-file line being processed.

#include <string>

#include "FileSystem.h"
#include "ProfileStore.h"
#include "Reporter.h"

struct MergeContext {
    FileSystem& Files;
    ProfileStore& Profile;
    Reporter& Report;
    std::string ProgramDirectory; // ends in a backslash
    unsigned ControlLine = 0;

    // Reports a path that would not fit the system's limit; the caller skips its merge.
    bool RejectLongPath(const std::string& path);
};
