#pragma once
// What every merge of one run shares: the system's services, the console and log, the
// program directory, the number of the control-file line being processed, and the files
// the run has written.

#include <set>
#include <string>

#include "FileSystem.h"
#include "Messages.h"
#include "ProfileStore.h"
#include "Reporter.h"

struct MergeContext {
    FileSystem& Files;
    ProfileStore& Profile;
    Reporter& Report;
    std::string ProgramDirectory; // ends in a backslash
    unsigned ControlLine = 0;
    std::set<std::string> WrittenFiles; // letter case folded
    // The program, its control file, its log and the default rule file, letter case folded: a wildcard never
    // takes them for a destination.
    std::set<std::string> OwnFiles;

    // Reports a path that would not fit the system's limit; the caller skips its merge.
    bool RejectLongPath(const std::string& path);

    // Counts a file written or changed through the profile functions.
    void Wrote(const std::string& path);

    // Puts right what a run cut short left beside a file (see FileWriter::Recover) and
    // says so; false, with an error reported, when the file is to be left as it is.
    bool Recover(const std::string& path);

    // Writes a whole file (see FileWriter) and reports what went wrong. True when written.
    bool WriteWhole(const std::string& path, const std::string& bytes, const WriteFailureMessages& messages);
};
