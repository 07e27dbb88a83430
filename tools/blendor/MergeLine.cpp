/*
 * Splits a control-file line at ';', cuts each item at its first ':' and stores the values of the
 * known keys; other items are ignored. ReportInvalid logs the state of source and destination.
 */
#include "MergeLine.h"

#include "Messages.h"
#include "Reporter.h"
#include "TextTools.h"

using namespace TextTools;

MergeLine MergeLine::Parse(const std::string& text)
{
    MergeLine line;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(';', start);
        if (end == std::string::npos) end = text.size();
        std::string item = TrimLeftBlanks(text.substr(start, end - start));
        start = end + 1;
        size_t colon = item.find(':');
        if (colon == std::string::npos) continue;
        // Cut at the first colon only, so that "Src:C:\a.ini" yields C:\a.ini.
        std::string value = item.substr(colon + 1);
        if (StartsWithNoCase(item, "Src")) {
            line.Src = value;
        } else if (StartsWithNoCase(item, "Dest")) {
            line.Dest = value;
        } else if (StartsWithNoCase(item, "Rule")) {
            line.Rule = value;
        } else if (StartsWithNoCase(item, "Flags")) {
            // Each Flags item sets both flags anew, so a later one can clear them.
            line.WriteWithIniFunctions = value.find("WriteWithIniFunctions") != std::string::npos;
            line.OnlyIfExist = value.find("OnlyIfExist") != std::string::npos;
        }
    }
    return line;
}

namespace {
unsigned Status(const std::optional<std::string>& field)
{
    return field && !field->empty() ? 1u : 0u;
}
const char* Shown(const std::optional<std::string>& field)
{
    // NULL stands for an absent item, "leer" for one without a value; Status gives 0 for both.
    if (!field) return "NULL";
    return field->empty() ? "leer" : field->c_str();
}
} // namespace

void MergeLine::ReportInvalid(Reporter& report) const
{
    report.Log(Msg::LogInvalidLine, Status(Src), Shown(Src), Status(Dest), Shown(Dest));
}
