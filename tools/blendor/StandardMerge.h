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
    // NotDone also when the destination could not be written.
    enum Result { Merged = 0, SkippedOnlyIfExist = 1, NotDone = 2 };

    explicit StandardMerge(MergeContext& context) : Context(context) {}

    // The paths of the line are resolved already.
    Result Run(const MergeLine& line);

private:
    Result ExpandFolders(const MergeLine& line, const PathParts& dest, size_t wildcardAt);
    Result ExpandFiles(const MergeLine& line, const PathParts& dest);
    Result RunExpanded(const MergeLine& line, const std::string& dest);
    enum ReadResult { Read, NotRead, NotText };
    struct IniRead {
        ReadResult Result;
        bool Mark; // the file began with a UTF-8 byte-order mark
    };
    // NotRead is reported here, as an error for a source; NotText (a zero byte in it)
    // leaves the list empty.
    IniRead ReadIni(const std::string& path, IniList& list, bool isSource);

    MergeContext& Context;
};
