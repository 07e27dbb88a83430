/*
 * Collects what the driver's loader and the later checks say about a key file, ties each message
 * to a line, and prints them sorted. The loader calls AtEntry first, which sets the section and
 * entry that Problem, InvalidEntry and Hint then file their message under. The later checks pass a
 * line themselves, often one from EntryLine. Errors and warnings raise the counters behind the
 * exit code; notes do not.
 */
#include "CheckReport.h"

#include <algorithm>
#include <climits>

CheckReport::CheckReport(const std::string& fileName, const KeyFileText& text,
                         std::function<std::string(const std::string&)> readSection)
    : fileName(fileName), text(text), readSection(std::move(readSection))
{
}

void CheckReport::AtEntry(const std::string& name, int index)
{
    section = name;
    entry = index;
}

int CheckReport::EntryLine(const std::string& name, int index)
{
    // The section is read and matched to lines at the first question only; the folded name is the
    // cache key, so [MAIN] and [Main] share one answer. An index below 0 or past the last entry
    // gives 0.
    const std::string folded = KeyFileText::Fold(name);
    auto found = entryLines.find(folded);
    if (found == entryLines.end()) found = entryLines.emplace(folded, text.EntryLines(name, readSection(name))).first;
    return index >= 0 && static_cast<std::size_t>(index) < found->second.size() ? found->second[index] : 0;
}

void CheckReport::Add(int line, const std::string& name, const char* kind, const std::string& message)
{
    findings.push_back(Finding{line, name, kind, message});
}

void CheckReport::AtCurrent(const char* kind, const std::string& message)
{
    Add(entry >= 0 ? EntryLine(section, entry) : 0, section, kind, message);
}

bool CheckReport::SaidForThisEntry(const std::string& message)
{
    // The loader repeats some messages for every action of an entry (too many actions).
    const std::string said = KeyFileText::Fold(section) + "\n" + std::to_string(entry) + "\n" + message;
    // insert() gives false in its second member when the text was there already, so the first call
    // for a message returns false and a repeat true.
    return !saidForEntry.insert(said).second;
}

void CheckReport::Warning(int line, const std::string& name, const std::string& message)
{
    ++warnings;
    Add(line, name, "warning", message);
}

void CheckReport::Error(int line, const std::string& name, const std::string& message)
{
    ++errors;
    Add(line, name, "error", message);
}

void CheckReport::Amend(int line, const std::string& start, const std::string& message)
{
    // Only the text changes; kind and counters stay, so an amended warning is still counted once.
    for (Finding& finding : findings)
        if (finding.line == line && finding.message.rfind(start, 0) == 0) finding.message = message;
}

void CheckReport::Remark(int line, const std::string& name, const std::string& message)
{
    Add(line, name, "note", message);
}

void CheckReport::Problem(Kind kind, const std::string& message, const std::string& keyList,
                          const std::string& actionList)
{
    // Tested before the counters, so a repeat neither prints nor counts.
    if (SaidForThisEntry(message)) return;
    const std::string lists = " (KeyList: " + keyList + " ActionTable: " + actionList + ")";
    // The driver's own warning; with the fallback the character is typed all the same.
    if (unicodeFallback && message.rfind("System can not print unicode", 0) == 0) {
        AtCurrent("note", message + "; typed as Unicode input (UnicodeFallback=1)" + lists);
        return;
    }
    if (kind == Kind::Error)
        ++errors;
    else
        ++warnings;
    AtCurrent(kind == Kind::Error ? "error" : "warning", message + lists);
}

void CheckReport::InvalidEntry(unsigned keyCount, unsigned actionCount, const std::string& keyList,
                               const std::string& actionList)
{
    ++errors;
    AtCurrent("error", "invalid key or targetlist. " + std::to_string(keyCount) + " keys, " +
                           std::to_string(actionCount) + " targetactions (KeyList[" + keyList + "],ActionTable[" +
                           actionList + "]); the entry is dropped");
}

void CheckReport::Hint(const std::string& message)
{
    ++warnings;
    AtCurrent("warning", message);
}

void CheckReport::Print(std::ostream& out) const
{
    std::vector<const Finding*> ordered;
    for (const Finding& finding : findings) ordered.push_back(&finding);
    std::stable_sort(ordered.begin(), ordered.end(), [](const Finding* a, const Finding* b) {
        return (a->line ? a->line : INT_MAX) < (b->line ? b->line : INT_MAX);
    });
    for (const Finding* finding : ordered) {
        out << fileName;
        if (finding->line) out << "(" << finding->line << ")";
        out << ": ";
        if (!finding->section.empty()) out << "[" << finding->section << "] ";
        out << finding->kind << ": " << finding->message << "\n";
    }
}
