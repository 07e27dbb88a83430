#pragma once
// kmpcheck's report: every problem the driver's loader meets, and what silently changes
// meaning, as one line each with the file, line and section it belongs to, in line order.

#include <functional>
#include <map>
#include <set>
#include <ostream>
#include <string>
#include <vector>

#include "DefinitionReport.h"
#include "KeyFileText.h"

class CheckReport : public DefinitionReport {
public:
    // `readSection` gives a section as the profile reader hands it over, to find the lines
    // of its entries in `text`.
    CheckReport(const std::string& fileName, const KeyFileText& text,
                std::function<std::string(const std::string&)> readSection);

    // The file types characters without a key of the layout as Unicode input.
    void SetUnicodeFallback(bool on) { unicodeFallback = on; }

    bool Active() const override { return true; }
    void AtEntry(const std::string& section, int index) override;
    void Note(const std::string&) override {}
    void Problem(Kind kind, const std::string& message, const std::string& keyList,
                 const std::string& actionList) override;
    void InvalidEntry(unsigned keyCount, unsigned actionCount, const std::string& keyList,
                      const std::string& actionList) override;
    void Hint(const std::string& message) override;

    // The line of a section's index'th entry as the loader saw it; 0 when unknown.
    int EntryLine(const std::string& section, int index);
    // Findings of the checks after loading; line 0 for the file as a whole.
    void Warning(int line, const std::string& section, const std::string& message);
    void Error(int line, const std::string& section, const std::string& message);
    // The message of the finding at a line that begins with `start`, replaced.
    void Amend(int line, const std::string& start, const std::string& message);
    // Worth knowing, not wrong: not counted.
    void Remark(int line, const std::string& section, const std::string& message);

    // Every line, in file order (lines of the whole file last).
    void Print(std::ostream& out) const;

    int Errors() const { return errors; }
    int Warnings() const { return warnings; }
    // 0 clean, 1 warnings, 2 errors.
    int ExitCode() const { return errors ? 2 : warnings ? 1 : 0; }

private:
    struct Finding {
        int line;
        std::string section;
        const char* kind;
        std::string message;
    };
    void Add(int line, const std::string& section, const char* kind, const std::string& message);
    void AtCurrent(const char* kind, const std::string& message);
    // True when the current entry has had this message already.
    bool SaidForThisEntry(const std::string& message);

    std::string fileName;
    const KeyFileText& text;
    std::function<std::string(const std::string&)> readSection;
    std::map<std::string, std::vector<int>> entryLines; // by folded section name
    std::string section;
    int entry = -1;
    bool unicodeFallback = false;
    std::vector<Finding> findings;
    std::set<std::string> saidForEntry;
    int errors = 0, warnings = 0;
};
