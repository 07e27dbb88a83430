/*
 * Checks how one input line becomes a HostCommand, and which error line comes back for a line that
 * is refused. Two tables drive the parameterized tests. A valid row states the expected fields
 * even where the command does not use them, so a stray value fails as well; an invalid row states
 * the exact error, which the parser returns in the text field with the kind Invalid. display-run
 * is tested apart, since its number of texts has no column in the table, and the limits of the
 * signed 32-bit parser are tried directly.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HostCommandParser.h"

namespace {

using Bytes = std::vector<unsigned char>;

struct ValidCase {
    const char* line;
    HostCommandKind kind;
    // The path, port text, echo marker or inner command of other-thread; empty for the other valid
    // commands.
    std::string text;
    Bytes cells;
    // The number of cells, unless a -count or -null form states it: `display-count 40 01 02` has
    // two cells and a count of 40. Negative counts pass through unchanged.
    int32_t count;
    // Set by the -null forms, which carry a count but no cells.
    bool nullCells;
    // 64 bits wide because the rows need both -2147483648 for sleep and 4294967295 for power,
    // which no single 32-bit type can hold.
    int64_t number;
};

// Has no members of its own; it ties the parameter type to the suite name that TEST_P and the
// instantiation below must share.
class ParsesValidLine : public ::testing::TestWithParam<ValidCase> {};

TEST_P(ParsesValidLine, IntoItsCommand)
{
    const ValidCase& c = GetParam();
    HostCommand command = HostCommandParser::Parse(c.line);
    // If a line is refused by mistake, text holds the parser's error line, so the failure message
    // shows the reason.
    EXPECT_EQ(command.kind, c.kind) << command.text;
    EXPECT_EQ(command.text, c.text);
    EXPECT_EQ(command.cells, c.cells);
    EXPECT_EQ(command.count, c.count);
    EXPECT_EQ(command.nullCells, c.nullCells);
    EXPECT_EQ(command.number, c.number);
}

using K = HostCommandKind;

// Hex cells may have one digit, a 0x prefix or run together in pairs, so 010203 is three cells. A
// braille character gives its code point less 0x2800: E2 A0 81 is U+2801 and gives 01, E2 A3 BF is
// U+28FF and gives FF. Between braille characters a space is a blank cell, so the first `text` row
// with braille has four cells: 01, FF, 00 for the space and 00 for U+2800.
INSTANTIATE_TEST_SUITE_P(
    Commands, ParsesValidLine,
    ::testing::Values(
        ValidCase{"", K::None, "", {}, 0, false, 0}, ValidCase{"   \t\r", K::None, "", {}, 0, false, 0},
        ValidCase{"  # display 01", K::None, "", {}, 0, false, 0},
        // Paths and port texts keep inner spaces; the line's ends are trimmed.
        ValidCase{"load Z:\\my drivers\\a.kvd \r", K::Load, "Z:\\my drivers\\a.kvd", {}, 0, false, 0},
        ValidCase{"init COM1:9600,n,8,1", K::Init, "COM1:9600,n,8,1", {}, 0, false, 0},
        ValidCase{"init", K::Init, "", {}, 0, false, 0}, ValidCase{"init-null", K::InitNull, "", {}, 0, false, 0},
        ValidCase{"display 1b 01 FF", K::Display, "", {0x1B, 0x01, 0xFF}, 3, false, 0},
        ValidCase{"display 0x7 a", K::Display, "", {0x07, 0x0A}, 2, false, 0},
        ValidCase{"display 010203", K::Display, "", {1, 2, 3}, 3, false, 0},
        ValidCase{"display", K::Display, "", {}, 0, false, 0},
        // The count is passed as given, whatever the bytes.
        ValidCase{"display-count 40 01 02", K::Display, "", {1, 2}, 40, false, 0},
        ValidCase{"display-count -5 01", K::Display, "", {1}, -5, false, 0},
        ValidCase{"display-count 0", K::Display, "", {}, 0, false, 0},
        ValidCase{"display-null 24", K::Display, "", {}, 24, true, 0},
        ValidCase{"status 03", K::DisplayStatus, "", {3}, 1, false, 0},
        ValidCase{"status-count 4", K::DisplayStatus, "", {}, 4, false, 0},
        ValidCase{"status-null -1", K::DisplayStatus, "", {}, -1, true, 0},
        ValidCase{"text \xE2\xA0\x81\xE2\xA3\xBF \xE2\xA0\x80", K::Display, "", {0x01, 0xFF, 0x00, 0x00}, 4, false, 0},
        ValidCase{"text", K::Display, "", {}, 0, false, 0},
        // Cells as hex bytes or Unicode braille, for every display call.
        ValidCase{"text 13 11 07 1b", K::Display, "", {0x13, 0x11, 0x07, 0x1B}, 4, false, 0},
        ValidCase{"display \xE2\xA0\x81\xE2\xA0\x83", K::Display, "", {0x01, 0x03}, 2, false, 0},
        ValidCase{"status \xE2\xA3\xBF", K::DisplayStatus, "", {0xFF}, 1, false, 0},
        ValidCase{"display-count 5 \xE2\xA0\x81", K::Display, "", {0x01}, 5, false, 0},
        ValidCase{"help", K::Help, "", {}, 0, false, 0}, ValidCase{"sleep 1", K::Sleep, "", {}, 0, false, 1},
        ValidCase{"sleep -2147483648", K::Sleep, "", {}, 0, false, -2147483648LL},
        ValidCase{"power 0x12", K::Power, "", {}, 0, false, 18},
        ValidCase{"power 4294967295", K::Power, "", {}, 0, false, 4294967295LL},
        ValidCase{"forge-portdata 1B 24 01", K::ForgePortData, "", {0x1B, 0x24, 0x01}, 3, false, 0},
        ValidCase{"timer-cost 1000", K::TimerCost, "", {}, 0, false, 1000},
        ValidCase{"wait 250", K::Wait, "", {}, 0, false, 250},
        ValidCase{"timer-every 0", K::TimerEvery, "", {}, 0, false, 0},
        ValidCase{"echo  marker 7 ", K::Echo, "marker 7", {}, 0, false, 0},
        ValidCase{"clear", K::Clear, "", {}, 0, false, 0}, ValidCase{"refresh", K::Refresh, "", {}, 0, false, 0},
        ValidCase{"timer", K::Timer, "", {}, 0, false, 0}, ValidCase{"terminate", K::Terminate, "", {}, 0, false, 0},
        ValidCase{"unload", K::Unload, "", {}, 0, false, 0}, ValidCase{"keycount", K::KeyCount, "", {}, 0, false, 0},
        ValidCase{"keystate 0x11", K::KeyState, "", {}, 0, false, 17},
        ValidCase{"other-thread sleep", K::OtherThread, "sleep", {}, 0, false, 0},
        ValidCase{"other-thread display", K::OtherThread, "display", {}, 0, false, 0},
        ValidCase{"quit", K::Quit, "", {}, 0, false, 0}));

struct InvalidCase {
    const char* line;
    const char* error;
};

class RejectsLine : public ::testing::TestWithParam<InvalidCase> {};

TEST_P(RejectsLine, WithItsErrorLine)
{
    HostCommand command = HostCommandParser::Parse(GetParam().line);
    EXPECT_EQ(command.kind, HostCommandKind::Invalid);
    // The left side is a std::string, so this compares the characters and not the pointers.
    EXPECT_EQ(command.text, GetParam().error);
    // Cells read before the mistake must not survive: `display 01 xy` may not hand over the 01.
    EXPECT_TRUE(command.cells.empty());
}

// Command names are case-sensitive, and three hex digits do not split into bytes. The number
// limits differ: sleep and the counts are signed 32-bit, so 2147483648 is one too many, while
// power refuses -1 and wait refuses 4294967296, one past the unsigned range. Byte positions in the
// braille errors count from the start of the argument: in the row ending in 01, the braille
// character takes bytes 0 to 2 and the space byte 3, so the digits 30 31 are at byte 4. After
// braille, hex is no longer accepted.
INSTANTIATE_TEST_SUITE_P(
    Mistakes, RejectsLine,
    ::testing::Values(
        InvalidCase{"frobnicate 1", "error unknown command frobnicate"},
        InvalidCase{"Display 01", "error unknown command Display"}, InvalidCase{"load", "error load needs a path"},
        InvalidCase{"clear now", "error clear takes no argument"}, InvalidCase{"display 01 xy", "error bad hex xy"},
        InvalidCase{"display 123", "error bad hex 123"}, InvalidCase{"display 0x", "error bad hex 0x"},
        InvalidCase{"display-count", "error display-count needs a count"},
        InvalidCase{"display-count many 01", "error bad count many"},
        InvalidCase{"display-count 2147483648", "error bad count 2147483648"},
        InvalidCase{"display-null 5 01", "error display-null takes only a count"},
        InvalidCase{"sleep", "error sleep needs a number"}, InvalidCase{"sleep 1 2", "error sleep takes one number"},
        InvalidCase{"sleep 2147483648", "error bad number 2147483648"}, InvalidCase{"power -1", "error bad number -1"},
        InvalidCase{"wait 4294967296", "error bad number 4294967296"}, InvalidCase{"wait 1.5", "error bad number 1.5"},
        InvalidCase{"other-thread terminate", "error other-thread takes sleep or display"},
        InvalidCase{"display-run 20", "error display-run needs MS TEXTS CELLS..."},
        InvalidCase{"display-run 0 5 00 00", "error bad period 0"},
        InvalidCase{"display-run 20 0 00 00", "error bad number of texts 0"},
        InvalidCase{"display-run 20 65537 00 00", "error bad number of texts 65537"},
        InvalidCase{"display-run 20 5 01", "error display-run needs at least two cells"},
        InvalidCase{"text abc", "error bad hex abc"}, InvalidCase{"text Hello", "error bad hex Hello"},
        InvalidCase{"text \xE2\xA0\x81 01", "error not braille at byte 4: 30 31"},
        InvalidCase{"forge-portdata \xE2\xA0\x81", "error bad hex \xE2\xA0\x81"},
        InvalidCase{"help me", "error help takes no argument"},
        // U+2900 is just past the braille block; a cut-off sequence is not braille either.
        InvalidCase{"text \xE2\xA0\x81\xE2\xA4\x80", "error not braille at byte 3: E2 A4 80"},
        InvalidCase{"text \xE2\xA0", "error not braille at byte 0: E2 A0"}));

TEST(HostCommandParserDisplayRun, TakesPeriodNumberOfTextsAndCells)
{
    // 20 is the period and 500 the number of texts; only the four bytes after them are cells, so
    // count is 4 and not 6.
    HostCommand command = HostCommandParser::Parse("display-run 20 500 00 00 0A 0B");
    EXPECT_EQ(command.kind, HostCommandKind::DisplayRun) << command.text;
    EXPECT_EQ(command.number, 20);
    EXPECT_EQ(command.texts, 500u);
    // The parentheses keep the commas inside the braces from splitting the macro's arguments.
    EXPECT_EQ(command.cells, (Bytes{0x00, 0x00, 0x0A, 0x0B}));
    EXPECT_EQ(command.count, 4);
}

TEST(HostCommandParserNumbers, Int32CoversTheRangeAndNothingMore)
{
    int32_t value = 0;
    EXPECT_TRUE(HostCommandParser::ParseInt32("2147483647", value));
    EXPECT_EQ(value, 2147483647);
    // The magnitude 2147483648 does not fit a positive int32_t, so the sign has to take part in
    // the range check.
    EXPECT_TRUE(HostCommandParser::ParseInt32("-0x80000000", value));
    EXPECT_EQ(value, INT32_MIN);
    EXPECT_TRUE(HostCommandParser::ParseInt32("+12", value));
    EXPECT_EQ(value, 12);
    // Signs or a prefix without digits, a trailing space, a number beyond even 64 bits, and one
    // below the minimum. The value is not looked at after a refusal.
    for (const char* bad : {"", "-", "+", "0x", "--1", "1 ", "99999999999999999999", "-2147483649"})
        EXPECT_FALSE(HostCommandParser::ParseInt32(bad, value)) << bad;
}

} // namespace
