#pragma once
// Merges a window-class table (CLASS_INI lines of the control file): every source class
// goes into the destination class of the same reserved ID, into the destination class
// with corresponding texts, or under a new ID after the highest one; the destination is
// then written anew, or key by key through the profile functions.

#include <string>

#include "ClassTable.h"
#include "ClassTableFormat.h"
#include "MergeContext.h"

class ClassTableMerge {
public:
    explicit ClassTableMerge(MergeContext& context) : Context(context) {}

    // Relative paths lie under the program directory, as in the other merges. Always 0;
    // the caller ignores it.
    int Run(const std::string& src, const std::string& dest, bool writeWithIniFunctions);

    // Merges every source class, in ascending ID order, into the destination; new IDs
    // above maxClassId are reported.
    void MergeTables(const ClassTable& source, ClassTable& destination, const std::string& destPath,
                     unsigned maxClassId);

private:
    struct TableRead {
        enum { Read, NotRead, NotText } Result;
        bool Mark; // began with a UTF-8 byte-order mark
        ClassTableFormat::ReadNotes Notes;
    };
    // A failed open is reported on the console, as an error for a source.
    TableRead ReadTable(const std::string& path, ClassTable& table, bool isSource);
    // False (and said why) when the destination must be left as it is.
    bool MayWriteDestination(const std::string& destPath, const TableRead& read);
    bool MayWriteThroughProfile(const std::string& path);
    void WriteThroughProfile(const std::string& path, const ClassTable& table, unsigned maxClassId);

    MergeContext& Context;
};
