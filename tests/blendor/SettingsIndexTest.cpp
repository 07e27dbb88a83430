/*
 * Runs tables of cases against the index reader: how a key turns into a 32-bit ID, and which lines
 * of the class ID section become entries. For the entries, a text goes into a TextFile,
 * SettingsIndex::Read fills a vector from it, and each entry is flattened to one string. Comparing
 * lists of strings checks number and order of the entries at once.
 */
#include <gtest/gtest.h>

#include "SettingsIndex.h"

namespace {

TEST(SettingsIndex, Ids)
{
    struct Case {
        const char* key;
        uint32_t id;
    } cases[] = {
        {"12", 12},        {"0012", 12},
        {" 7", 7},         {"12abc", 12},
        {"abc", 0},        {"", 0},
        {"-5", 0},         {"4294967295", 4294967295u},
        {"4294967296", 0}, {"99999999999", 0},
    };
    // Leading digits count and the rest is dropped. 0 comes back for no digits, a minus sign and
    // values past 4294967295 alike, so a caller cannot tell these from a real 0.
    for (const Case& c : cases) EXPECT_EQ(SettingsIndex::ParseId(c.key), c.id) << c.key;
    EXPECT_EQ(SettingsIndex::TenDigits(12), "0000000012");
    EXPECT_EQ(SettingsIndex::TenDigits(4294967295u), "4294967295");
}

TEST(SettingsIndex, EntriesOfTheClassIdSection)
{
    struct Case {
        const char* name;
        const char* text;
        std::vector<std::string> expected; // "id|first|second" or "id|first" without a second text
    } cases[] = {
        {"only CLASSID, any letter case", "[Other]\r\n3=a,b\r\n[classid]\r\n4=c,d\r\n", {"4|c|d"}},
        {"comment and blanks", "[CLASSID]\r\n12 = Word, Main ;note\r\n", {"12|Word| Main"}},
        {"a run of commas is one", "[CLASSID]\r\n5=,a,,b,c\r\n", {"5|a|b"}},
        {"without a second text", "[CLASSID]\r\n6=alone\r\n7=\r\n", {"6|alone", "7|"}},
        {"lines without = are no entries", "[CLASSID]\r\njust text\r\n8=x,y\r\n", {"8|x|y"}},
        {"LF-only lines", "[CLASSID]\n9=x,y\n10=u,v\n", {"9|x|y", "10|u|v"}},
        {"brackets inside a value stay in the section",
         "[CLASSID]\r\n11=Prog [x],T\r\n12=a,b\r\n",
         {"11|Prog [x]|T", "12|a|b"}},
        {"long texts are not cut", nullptr, {}},
    };
    for (const Case& c : cases) {
        // A null text marks the case whose input is too long to write out; its expectation is
        // built further down from the same lengths.
        std::string text = c.text ? c.text : "[CLASSID]\r\n13=" + std::string(400, 'f') + "," + std::string(300, 's');
        TextFile file;
        // Without this the LF-only case would reach the reader as a single line.
        file.EndLinesAtLf(true);
        file.Assign(text);
        std::vector<SettingsIndexEntry> entries;
        SettingsIndex::Read(file, entries);
        std::vector<std::string> got;
        for (const auto& e : entries)
            got.push_back(std::to_string(e.Id) + "|" + e.First + (e.HasSecond ? "|" + e.Second : ""));
        std::vector<std::string> expected = c.expected;
        if (!c.text) expected = {"13|" + std::string(400, 'f') + "|" + std::string(300, 's')};
        EXPECT_EQ(got, expected) << c.name;
    }
}

} // namespace
