/*
 * Checks how one line of "name:value" items, separated by semicolons, is read into a source, a
 * destination, a rule and two flags. A second table covers lines without a usable source or
 * destination, and the debugger text that ReportInvalid produces for them.
 */
#include <gtest/gtest.h>

#include <optional>

#include "CapturingOutput.h"
#include "MergeLine.h"
#include "Reporter.h"

namespace {

using Text = std::optional<std::string>;

TEST(MergeLine, Items)
{
    // Item names ignore case and leading blanks, while blanks in a value are kept. "Destination"
    // counts as Dest and "Rules" as Rule, but "Source" and "Srcfile" set nothing. The first colon
    // ends the name, so "Dest:x:y" gives "x:y".
    struct Case {
        const char* text;
        // An absent item is nullopt, whereas "Rule:" gives an empty string; the report below shows
        // the two as <NULL> and <leer>.
        Text src, dest, rule;
        // Flag names, unlike item names, must match in case. A later Flags item replaces an
        // earlier one, so "Flags:OnlyIfExist;Flags:none" leaves both false.
        bool writeWithIni, onlyIfExist;
    } cases[] = {
        {"Src:a.ini;Dest:b.ini;Rule:r.rul", "a.ini", "b.ini", "r.rul", false, false},
        {"  src:a.ini;\tDEST:b.ini", "a.ini", "b.ini", std::nullopt, false, false},
        {"Src: a.ini ;Dest:b.ini", " a.ini ", "b.ini", std::nullopt, false, false},
        {"Source:a.ini;Destination:b.ini;Rules:r", std::nullopt, "b.ini", "r", false, false},
        {"Srcfile:a;Src:b", "b", std::nullopt, std::nullopt, false, false},
        {"Src:C:\\a.ini;;;Dest:x:y", "C:\\a.ini", "x:y", std::nullopt, false, false},
        {"Src:a;Dest:b;Rule:", "a", "b", "", false, false},
        {"Src;Dest;Other:x", std::nullopt, std::nullopt, std::nullopt, false, false},
        {"Src:a;Dest:b;Flags:OnlyIfExist,WriteWithIniFunctions", "a", "b", std::nullopt, true, true},
        {"Src:a;Dest:b;Flags:onlyifexist", "a", "b", std::nullopt, false, false},
        {"Flags:OnlyIfExist;Flags:none", std::nullopt, std::nullopt, std::nullopt, false, false},
        {"", std::nullopt, std::nullopt, std::nullopt, false, false},
    };
    for (const Case& c : cases) {
        MergeLine line = MergeLine::Parse(c.text);
        EXPECT_EQ(line.Src, c.src) << c.text;
        EXPECT_EQ(line.Dest, c.dest) << c.text;
        EXPECT_EQ(line.Rule, c.rule) << c.text;
        EXPECT_EQ(line.WriteWithIniFunctions, c.writeWithIni) << c.text;
        EXPECT_EQ(line.OnlyIfExist, c.onlyIfExist) << c.text;
    }
}

TEST(MergeLine, InvalidLineReport)
{
    struct Case {
        const char* text;
        bool valid;
        // The number in brackets is 1 for a non-empty value and 0 for an empty or absent one.
        const char* log;
    } cases[] = {
        {"Src:a;Dest:b", true, ""},
        {"Dest:b", false, "!!! Ung\xfcltige Zeile! Status src = (0)<NULL> dest = (1)<b>\r\n"},
        {"Src:;Dest:b", false, "!!! Ung\xfcltige Zeile! Status src = (0)<leer> dest = (1)<b>\r\n"},
        {"Src:a;Dest:", false, "!!! Ung\xfcltige Zeile! Status src = (1)<a> dest = (0)<leer>\r\n"},
        {"", false, "!!! Ung\xfcltige Zeile! Status src = (0)<NULL> dest = (0)<NULL>\r\n"},
    };
    for (const Case& c : cases) {
        MergeLine line = MergeLine::Parse(c.text);
        EXPECT_EQ(line.IsValid(), c.valid) << c.text;
        if (c.valid) continue;
        CapturingOutput output;
        Reporter report(output);
        line.ReportInvalid(report);
        EXPECT_EQ(output.Debugger, c.log) << c.text;
    }
}

} // namespace
