#include <gtest/gtest.h>

#include "ExpectedText.h"
#include "IniFormat.h"
#include "IniList.h"
#include "TextFile.h"

namespace {

std::string RoundTrip(const std::string& bytes)
{
    TextFile file;
    file.Assign(bytes);
    IniList list;
    IniFormat::Load(file, list);
    return IniFormat::Render(list);
}

TEST(IniFormat, ParseLine)
{
    struct Case {
        const char* line;
        const char* key;
        const char* value;
    } cases[] = {
        {"key=value", "key", "value"},     {"key  = \t value  ", "key", "value  "},
        {"key\t=value", "key\t", "value"}, {"a=b=c", "a", "b=c"},
        {"; comment", "; comment", ""},    {"  indented", "  indented", ""},
        {"=value", "", "value"},           {"key=", "key", ""},
    };
    for (const auto& c : cases) {
        IniEntry entry = IniFormat::ParseLine(c.line, "S");
        EXPECT_EQ(entry.Key, c.key) << c.line;
        EXPECT_EQ(entry.Value, c.value) << c.line;
        EXPECT_EQ(entry.Section, "S") << c.line;
    }
}

TEST(IniFormat, WrittenLayout)
{
    struct Case {
        const char* name;
        const char* in;
        const char* out;
    } cases[] = {
        {"normalised", "[A]\nk = v\n\n\nempty=\n;c\n", "\n[A]\nk=v\nempty\n;c\n"},
        {"section-less entries first", "top=1\n[A]\na=1\n", "top=1\n\n[A]\na=1\n"},
        {"header for every run", "[A]\na=1\n[B]\nb=1\n[A]\nc=1\n", "\n[A]\na=1\n\n[B]\nb=1\n\n[A]\nc=1\n"},
        {"brackets inside a value or comment", "[A]\nTitle=[Draft]\n; Mode [0..2]\nx=1\n",
         "\n[A]\nTitle=[Draft]\n; Mode [0..2]\nx=1\n"},
        {"indented header", "[A]\na=1\n \t[B] ; note\nb=1\n", "\n[A]\na=1\n\n[B]\nb=1\n"},
        {"bracket without its close is a line", "[A]\n[open\n", "\n[A]\n[open\n"},
        {"empty header name counts as no section", "[]\nx=1\n[A]\na=1\n", "x=1\n\n[A]\na=1\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(RoundTrip(Crlf(c.in)), Crlf(c.out)) << c.name;
}

TEST(IniFormat, LongLinesPassWhole)
{
    const std::string key(700, 'k');
    const std::string value(5000, 'v');
    const std::string comment(1000, ';');
    const std::string in = "[" + std::string(400, 's') + "]\r\n" + key + "=" + value + "\r\n" + comment + "\r\n";
    EXPECT_EQ(RoundTrip(in), "\r\n" + in);
}

} // namespace
