/*
 * Checks the text form of logged device bytes: bytes become a line, a line becomes an entry again,
 * and a long write becomes several lines. What FormatLine writes is fed to ParseLine with a clock
 * time in front and a line end behind, so the two must change together. The lines of a split write
 * go through the same parser and are joined again, in order, to the original bytes.
 */
#include "ByteLog.h"

#include <gtest/gtest.h>

#include "DriverLog.h"

namespace {

using ByteLog::Direction;

TEST(ByteLogLine, FormatsTickDirectionCountAndUpperCaseHex)
{
    const uint8_t frame[] = {0x1B, 0x01, 0x00, 0xFF, 0x0A};
    // The largest 32-bit tick must print unsigned; as a signed number it would read -1.
    EXPECT_EQ(ByteLog::FormatLine(Direction::Sent, 4294967295u, frame, 5), "T:4294967295 sent 5: 1B 01 00 FF 0A");
    EXPECT_EQ(ByteLog::FormatLine(Direction::Read, 7, frame, 3), "T:7 read 3: 1B 01 00");
    // With no bytes the line ends at the colon, without a trailing space.
    EXPECT_EQ(ByteLog::FormatLine(Direction::Read, 7, frame, 0), "T:7 read 0:");
}

TEST(ByteLogLine, ReadsBackWhatItWrites)
{
    std::vector<uint8_t> all(ByteLog::kBytesPerLine);
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<uint8_t>(i);
    for (Direction direction : {Direction::Sent, Direction::Read}) {
        std::string line = "12:03:04:5 " + ByteLog::FormatLine(direction, 123456, all.data(), all.size()) + "\r\n";
        ByteLog::Entry entry;
        ASSERT_TRUE(ByteLog::ParseLine(line, entry)) << line;
        EXPECT_EQ(entry.direction, direction);
        EXPECT_EQ(entry.tick, 123456u);
        EXPECT_EQ(entry.bytes, all);
    }
}

TEST(ByteLogLine, OtherLogLinesAreNoEntries)
{
    const char* lines[] = {
        "12:00:00:1 BrlInit: PortInfo: COM1:9600,n,8,1\r\n",
        "12:00:00:1 T:55 FreeWindow hThread: 0\r\n",
        "12:00:00:1 T:55 1 Bytes aus Ger\xE4t ger\xE4umt\r\n",
        "T:55 sent 2: 1B\r\n",    // fewer bytes than counted
        "T:55 sent 1: 1B 01\r\n", // more
        "T:55 read 1: 1G\r\n",    // not hex
        "T:55 read 1: 1B trailing\r\n",
        "T:x read 1: 1B\r\n",
        "T:55 read",
        "T:55 sent 999: 00\r\n",
    };
    for (const char* line : lines) {
        ByteLog::Entry entry;
        EXPECT_FALSE(ByteLog::ParseLine(line, entry)) << line;
    }
}

TEST(ByteLogLines, LongWritesAreSplitIntoWholeLines)
{
    // Two full lines and one byte over: three lines, the last with a single byte.
    std::vector<uint8_t> bytes(ByteLog::kBytesPerLine * 2 + 1, 0xAB);
    auto lines = ByteLog::Lines(Direction::Sent, 5, bytes.data(), bytes.size());
    ASSERT_EQ(lines.size(), 3u);
    std::vector<uint8_t> joined;
    for (const auto& line : lines) {
        // This ties kBytesPerLine to the log's message buffer: more bytes per line need a larger
        // buffer.
        ASSERT_LT(line.size(), static_cast<std::size_t>(DriverLog::kMessageBufferSize - 1));
        ByteLog::Entry entry;
        ASSERT_TRUE(ByteLog::ParseLine(line, entry)) << line;
        joined.insert(joined.end(), entry.bytes.begin(), entry.bytes.end());
    }
    EXPECT_EQ(joined, bytes);
}

}
