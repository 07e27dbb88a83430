#pragma once
// The merge tool's run: start-up texts, control file and log paths, variables, and the
// loop over the control file that hands every line to its kind of merge.

#include <optional>
#include <string>
#include <vector>

#include "FileSystem.h"
#include "MergeContext.h"
#include "MergeLine.h"
#include "ProfileStore.h"
#include "Reporter.h"
#include "SystemOutput.h"
#include "VariableList.h"

class Blendor {
public:
    Blendor(FileSystem& files, ProfileStore& profile, SystemOutput& output);

    // With the switch "/E" among the further arguments, the exit code after a run in which
    // anything was reported as an error.
    static constexpr int kExitOnError = 1;

    // programPath: the running program's absolute path; arguments: the control file, then
    // the further arguments. 0 after any run with a control file (kExitOnError after errors
    // with "/E", which also ends the log with a summary), -1 without arguments.
    int Run(const std::string& programPath, const std::vector<std::string>& arguments);

    // One line of a MERGE section (also fed by the settings merge): substituted, parsed,
    // logged, resolved against the program directory and merged. True when merged and
    // its destination written.
    bool RunMergeLine(const std::string& text);

private:
    enum class LineKind { None, Merge, ClassIni, SettingsIni };

    void OpenLog();
    void ListArguments(const std::vector<std::string>& arguments);
    unsigned ReadVariables(const std::vector<std::string>& arguments);
    void ProcessControlFile();
    void RunClassIniLine(const std::string& text);
    void RunSettingsIniLine(const std::string& text);
    // The line with the variables replaced and parsed; nothing (and a report) when it grows
    // too long or lacks Src or Dest.
    std::optional<MergeLine> ValidLine(const std::string& text);
    static LineKind KindOfSection(const std::string& name);
    // A variable's definition as the profile functions read it, in the tool's code page.
    std::string FromControlFile(const std::string& text) const;
    // "/E", letter case ignored, blanks before it allowed.
    static bool IsExitCodeSwitch(const std::string& argument);
    int ExitCode() const;

    FileSystem& Files;
    ProfileStore& Profile;
    Reporter Report;
    MergeContext Context;
    VariableList Variables;
    std::string ControlPath;
    unsigned WriteUseIniFunctions = 0; // read at start-up and kept; nothing depends on it yet
    bool ExitCodeOnError = false;
    bool ControlIsUtf8 = false;
    unsigned LinesDone = 0; // control lines handed to a merge
};
