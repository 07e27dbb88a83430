#pragma once
// Merges a window-class table (CLASS_INI lines of the control file): every source class
// goes into the destination class of the same reserved ID, into the destination class
// with corresponding texts, or under a new ID after the highest one; the destination is
// then written anew, or key by key through the profile functions.

#include <string>

#include "ClassTable.h"
#include "MergeContext.h"

class ClassTableMerge {
public:
    explicit ClassTableMerge(MergeContext& context) : Context(context) {}

    // Relative paths lie under the program directory, as in the other merges. Always 0;
    // the caller ignores it.
    int Run(const std::string& src, const std::string& dest, bool writeWithIniFunctions);

    // Merges every source class, in ascending ID order, into the destination.
    void MergeTables(const ClassTable& source, ClassTable& destination, const std::string& destPath);

private:
    // False when the file was not read, or not whole (a zero byte in it).
    bool ReadTable(const std::string& path, ClassTable& table);
    void WriteFile(const std::string& path, const ClassTable& table, unsigned maxClassId);
    // Read-only, hidden or system.
    bool IsProtected(const std::string& path);
    void WriteThroughProfile(const std::string& path, const ClassTable& table, unsigned maxClassId);

    MergeContext& Context;
};
