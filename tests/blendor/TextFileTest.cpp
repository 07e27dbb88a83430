/*
 * Checks how TextFile cuts bytes into lines and numbers them, first with its default line ends and
 * then with LF ending lines too. A case lists its bytes and the expected pairs of number and text,
 * gathered by reading until ReadLine returns false. The numbers follow the line ends passed, not
 * the lines returned, so empty lines leave gaps. Cutting long lines, rewinding and closing are
 * checked on their own.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "TextFile.h"

namespace {

using Lines = std::vector<std::pair<int, std::string>>;

Lines ReadAll(const std::string& bytes, size_t capacity = 0)
{
    TextFile file;
    file.Assign(bytes);
    Lines lines;
    std::string line;
    while (file.ReadLine(line, capacity)) lines.emplace_back(file.LineNumber(), line);
    return lines;
}

struct LineCase {
    const char* name;
    std::string bytes;
    Lines expected;
};

TEST(TextFile, LinesAndTheirNumbers)
{
    const LineCase cases[] = {
        {"crlf", "a\r\nb\r\n", {{1, "a"}, {2, "b"}}},
        {"no final line end", "a\r\nb", {{1, "a"}, {2, "b"}}},
        {"empty lines vanish but count", "a\r\n\r\n\r\nb\r\n", {{1, "a"}, {4, "b"}}},
        {"lf only is one line", "a\nb\nc\n", {{1, "a\nb\nc\n"}}},
        {"cr only: no pair, no count", "a\rb\rc", {{1, "a"}, {1, "b"}, {1, "c"}}},
        {"two crs count one line", "a\r\rb", {{1, "a"}, {2, "b"}}},
        {"leading line end gives one empty line", "\r\nx\r\n", {{1, ""}, {2, "x"}}},
        {"zero byte ends the text", std::string("a\r\nb\0c\r\nd\r\n", 11), {{1, "a"}, {2, "b"}}},
        {"empty", "", {}},
        {"only line ends", "\r\n\r\n", {{1, ""}}},
        {"a byte-order mark is not part of the first line", "\xEF\xBB\xBF[A]\r\nb\r\n", {{1, "[A]"}, {2, "b"}}},
        {"a byte-order mark later is text", "a\r\n\xEF\xBB\xBF", {{1, "a"}, {2, "\xEF\xBB\xBF"}}},
        {"a mark alone holds no line", "\xEF\xBB\xBF", {}},
    };
    for (const LineCase& c : cases) EXPECT_EQ(ReadAll(c.bytes), c.expected) << c.name;
}

TEST(TextFile, LfAlsoEndsLinesWhenAsked)
{
    const LineCase cases[] = {
        {"mixed", "[S]\nA=1\n\nB=2\r\nC=3", {{1, "[S]"}, {2, "A=1"}, {4, "B=2"}, {5, "C=3"}}},
        {"lf only counts every line", "a\n\n\nb\nc", {{1, "a"}, {4, "b"}, {5, "c"}}},
        {"crlf counts as before", "a\r\n\r\nb", {{1, "a"}, {3, "b"}}},
        {"cr alone counts too", "a\rb\r\rc", {{1, "a"}, {2, "b"}, {4, "c"}}},
        {"cr cr lf is two lines", "a\r\r\nb", {{1, "a"}, {3, "b"}}},
    };
    for (const LineCase& c : cases) {
        TextFile file;
        file.EndLinesAtLf(true);
        file.Assign(c.bytes);
        Lines lines;
        std::string line;
        while (file.ReadLine(line)) lines.emplace_back(file.LineNumber(), line);
        EXPECT_EQ(lines, c.expected) << c.name;
    }
}

TEST(TextFile, CapacityCutsALineAndSkipsItsRest)
{
    // A capacity of 4 leaves three characters. The rest, "def", is skipped up to the line end and
    // does not come back as a line of its own.
    EXPECT_EQ(ReadAll("abcdef\r\ngh\r\n", 4), (Lines{{1, "abc"}, {2, "gh"}}));
}

TEST(TextFile, RewindKeepsCountingLines)
{
    TextFile file;
    file.Assign("a\r\nb\r\n");
    std::string line;
    while (file.ReadLine(line)) {
    }
    file.Rewind();
    ASSERT_TRUE(file.ReadLine(line));
    EXPECT_EQ(line, "a");
    EXPECT_EQ(file.LineNumber(), 4) << "the count goes on: 1, 2, the end (3), then a again";
}

TEST(TextFile, ClosedFileGivesNoLines)
{
    TextFile file;
    std::string line;
    EXPECT_FALSE(file.ReadLine(line));
    file.Assign("a\r\n");
    // Line "a" is still unread, so the false that follows comes from closing and not from the end
    // of the text.
    file.Close();
    EXPECT_FALSE(file.ReadLine(line));
}

} // namespace
