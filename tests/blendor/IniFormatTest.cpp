/*
 * Checks how INI text becomes a list of entries and how that list is written back. Single lines go
 * straight to ParseLine. Whole files take the path of RoundTrip, from bytes through a TextFile
 * into an IniList and out through Render, so an expected text shows the layout the writer chooses
 * and not the spacing of the input.
 */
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
    // The first '=' splits the line, so "a=b=c" gives key "a" and value "b=c". Spaces before the
    // '=' are dropped but a tab there stays in the key; blanks after it are dropped, while those
    // at the end of the value are kept.
    struct Case {
        const char* line;
        const char* key;
        const char* value;
        // Tells "key=" from a bare line. Both have an empty value, and this flag is what lets the
        // '=' be written back for the first alone.
        bool equals;
    } cases[] = {
        {"key=value", "key", "value", true},
        {"key  = \t value  ", "key", "value  ", true},
        {"key\t=value", "key\t", "value", true},
        {"a=b=c", "a", "b=c", true},
        {"; comment", "; comment", "", false},
        {"  indented", "  indented", "", false},
        {"=value", "", "value", true},
        {"key=", "key", "", true},
        {";user_ini.filename=", ";user_ini.filename", "", true},
    };
    for (const auto& c : cases) {
        IniEntry entry = IniFormat::ParseLine(c.line, "S");
        EXPECT_EQ(entry.Key, c.key) << c.line;
        EXPECT_EQ(entry.Value, c.value) << c.line;
        EXPECT_EQ(entry.Equals, c.equals) << c.line;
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
        {"normalised", "[A]\nk = v\n\n\nempty=\n;c\n", "\n[A]\nk=v\nempty=\n;c\n"},
        {"an empty value keeps its '=', a bare key stays bare", "[A]\ndoc_root =\nuser_dir\n;user_ini.filename=\n",
         "\n[A]\ndoc_root=\nuser_dir\n;user_ini.filename=\n"},
        {"a leading empty line is no entry", "\n\n[A]\na=1\n", "\n[A]\na=1\n"},
        {"a byte-order mark is not part of the first line", "\xEF\xBB\xBF[A]\na=1\n", "\n[A]\na=1\n"},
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

TEST(IniFormat, AByteOrderMarkIsWrittenOnlyWhenAsked)
{
    TextFile file;
    file.Assign("\xEF\xBB\xBF[A]\r\na=1\r\n");
    EXPECT_TRUE(file.HadMark());
    IniList list;
    IniFormat::Load(file, list);
    // The mark comes before the empty line that precedes the first header.
    EXPECT_EQ(IniFormat::Render(list, true), "\xEF\xBB\xBF\r\n[A]\r\na=1\r\n");
    EXPECT_EQ(IniFormat::Render(list), "\r\n[A]\r\na=1\r\n");
}

TEST(IniFormat, LongLinesPassWhole)
{
    // Four different lengths, so a cut in a section, key, value or comment line shows up.
    const std::string key(700, 'k');
    const std::string value(5000, 'v');
    const std::string comment(1000, ';');
    const std::string in = "[" + std::string(400, 's') + "]\r\n" + key + "=" + value + "\r\n" + comment + "\r\n";
    EXPECT_EQ(RoundTrip(in), "\r\n" + in);
}

} // namespace
