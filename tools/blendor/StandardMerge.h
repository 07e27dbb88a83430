#pragma once
// Merges the source INI file of a MergeLine into its destination under a rule file.
// A destination path with "\*\" in its folder or '*' in its name is merged once for every
// matching sub-folder or file.

#include <string>

#include "IniList.h"
#include "MergeContext.h"
#include "MergeLine.h"
#include "PathName.h"

class StandardMerge {
public:
    enum Result { Merged = 0, SkippedOnlyIfExist = 1, NotDone = 2 };

    explicit StandardMerge(MergeContext& context) : Context(context) {}

    // The paths of the line are resolved already.
    Result Run(const MergeLine& line);

private:
    Result ExpandFolders(const MergeLine& line, const PathParts& dest, size_t wildcardAt);
    Result ExpandFiles(const MergeLine& line, const PathParts& dest);
    Result RunExpanded(const MergeLine& line, const std::string& dest);
    enum ReadResult { Read, NotRead, NotText };
    // NotRead is reported here; NotText (a zero byte in it) leaves the list empty.
    ReadResult ReadIni(const std::string& path, IniList& list);
    void WriteDestination(const std::string& path, const IniList& list);

    MergeContext& Context;
};
