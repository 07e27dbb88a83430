#pragma once
// Merges the source INI file of a MergeLine into its destination under a rule file.
// A destination path with "\*\" in its folder or '*' in its name is merged once for every
// matching sub-folder or file.

#include <string>

#include "IniList.h"
#include "MergeContext.h"
#include "MergeLine.h"
#include "PathName.h"
#include "TextEncoding.h"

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
    // An INI file's text as loaded: UTF-8 when Unicode, else Windows-1252 bytes.
    struct IniText {
        ReadResult Result = NotRead;
        TextEncoding::Kind Kind = TextEncoding::Ansi; // as saved
        bool Unicode = false;                         // UTF-8 or UTF-16 that is what it says
        std::string Text;                             // after the mark
    };
    // NotRead is reported here, as an error for a source; NotText is a zero byte in it or
    // UTF-16 that is none.
    IniText LoadIni(const std::string& path, bool isSource);
    // The text converted to Unicode or to Windows-1252; false when a character has no
    // place in Windows-1252.
    static bool Convert(IniText& text, bool unicode);
    // What the destination is written as: the encoding it was read in; a new one in
    // Windows-1252 where every character fits it.
    static std::string Encode(const std::string& text, const IniText& dest, bool unicode);
    static void Load(const IniText& text, IniList& list);

    MergeContext& Context;
};
