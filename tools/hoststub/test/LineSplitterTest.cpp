#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "LineSplitter.h"

namespace {

// Feeds `input` in pieces of `piece` bytes, as pipe reads deliver it.
std::vector<std::string> Split(const std::string& input, size_t piece)
{
    LineSplitter splitter;
    std::vector<std::string> lines;
    for (size_t at = 0; at < input.size(); at += piece)
        splitter.Feed(input.data() + at, std::min(piece, input.size() - at), lines);
    std::string last;
    if (splitter.Finish(last)) lines.push_back(last);
    return lines;
}

TEST(LineSplitter, SameLinesWhateverTheReadSizes)
{
    const std::string input = "load a.kvd\r\ninit COM1\n\ndisplay 01\r\necho end";
    const std::vector<std::string> expected{"load a.kvd", "init COM1", "", "display 01", "echo end"};
    for (size_t piece : {1u, 2u, 3u, 7u, 4096u}) EXPECT_EQ(Split(input, piece), expected) << piece;
}

TEST(LineSplitter, NoExtraLineAfterAFinalNewline)
{
    EXPECT_EQ(Split("quit\n", 1), std::vector<std::string>{"quit"});
    EXPECT_EQ(Split("", 1), std::vector<std::string>{});
}

TEST(LineSplitter, KeepsBytesThatAreNotLineEnds)
{
    // A lone CR inside a line and UTF-8 braille stay as they are.
    EXPECT_EQ(Split("a\rb\ntext \xE2\xA0\x81\r\n", 2),
              (std::vector<std::string>{"a\rb", "text \xE2\xA0\x81"}));
}

} // namespace
