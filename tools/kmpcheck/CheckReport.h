#pragma once
// kmpcheck's report: every problem the driver's loader meets, and what silently changes
// meaning, as one line each with the file, line and section it belongs to.

#include <map>
#include <ostream>
#include <string>
#include <utility>

#include "DefinitionReport.h"

class CheckReport : public DefinitionReport {
public:
    // `fileText`: the key-definition file's bytes, to find the line of each entry.
    CheckReport(std::ostream& out, const std::string& fileName, const std::string& fileText);

    bool Active() const override { return true; }
    void AtEntry(const std::string& section, int index) override;
    void Note(const std::string&) override {}
    void Problem(Kind kind, const std::string& message, const std::string& keyList,
                 const std::string& actionList) override;
    void InvalidEntry(unsigned keyCount, unsigned actionCount, const std::string& keyList,
                      const std::string& actionList) override;
    void Hint(const std::string& message) override;

    // A problem of the file as a whole.
    void FileError(const std::string& message);

    int Errors() const { return errors; }
    int Warnings() const { return warnings; }
    // 0 clean, 1 warnings, 2 errors.
    int ExitCode() const { return errors ? 2 : warnings ? 1 : 0; }

private:
    void Line(const char* kind, const std::string& message);

    std::ostream& out;
    std::string fileName;
    // (section folded to lower case, entry index) -> line number from 1
    std::map<std::pair<std::string, int>, int> entryLines;
    std::string section;
    int entry = -1;
    int errors = 0, warnings = 0;
};
