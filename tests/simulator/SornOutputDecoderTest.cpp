/*
 * Feeds hex strings to the decoder byte by byte and compares the frames that come out. The tables
 * cover complete, cut, restarted and unknown frames; separate tests cover the display's cell
 * count, flushing and byte times. No simulator or port is involved, and the decoder's only state
 * is what it has been fed since it was made. A frame is reported as soon as its last byte arrives
 * or a later byte shows that it was cut short.
 */
#include "DriverPort.h"
#include "SornOutputDecoder.h"

#include <gtest/gtest.h>

#include <cctype>

using namespace displaysim;

namespace {

// "kind:wire|payload", readable in a failure message.
std::string Describe(const DecodedFrame& f)
{
    return std::string(FrameKindName(f.kind)) + ":" + HexBytes(f.wire) + "|" + HexBytes(f.payload);
}

// A fresh decoder for each call keeps cases independent. Without a Flush, bytes still pending at
// the end do not appear.
std::vector<std::string> Decode(const std::string& hex, int cells)
{
    SornOutputDecoder decoder(cells);
    std::vector<DecodedFrame> frames;
    for (uint8_t b : Bytes(hex)) decoder.Feed(b, 0, frames);
    std::vector<std::string> described;
    for (const DecodedFrame& f : frames) described.push_back(Describe(f));
    return described;
}

struct DecodeCase {
    const char* name;
    const char* input;
    std::vector<std::string> frames;
};

// A display of 3 text + 1 status cells: cell frames carry 4 cells.
const DecodeCase kDecodeCases[] = {
    {"cell frame", "1B 01 01 02 03 04", {"cells:1B 01 01 02 03 04|01 02 03 04"}},
    {"doubled escape is one cell", "1B 01 01 1B 1B 00 05", {"cells:1B 01 01 1B 1B 00 05|01 1B 00 05"}},
    {"every cell an escape", "1B 01 1B 1B 1B 1B 1B 1B 1B 1B", {"cells:1B 01 1B 1B 1B 1B 1B 1B 1B 1B|1B 1B 1B 1B"}},
    {"escape as the last cell", "1B 01 01 02 03 1B 1B", {"cells:1B 01 01 02 03 1B 1B|01 02 03 1B"}},
    {"start-up commands", "1B 05 1B 12 01 01", {"start-up 05:1B 05|", "start-up 12:1B 12 01 01|01 01"}},
    {"doubled escape in start-up bytes", "1B 12 1B 1B 01", {"start-up 12:1B 12 1B 1B 01|1B 01"}},
    {"fewer cells, then a new frame", "1B 01 01 02 1B 05",
     {"incomplete:1B 01 01 02|01 02", "start-up 05:1B 05|"}},
    {"cell frame cut before its first cell", "1B 01 1B 05", {"incomplete:1B 01|", "start-up 05:1B 05|"}},
    {"frame restarted inside a frame", "1B 01 01 1B 01 05 06 07 08",
     {"incomplete:1B 01 01|01", "cells:1B 01 05 06 07 08|05 06 07 08"}},
    {"more cells than the display has", "1B 01 01 02 03 04 AA BB",
     {"cells:1B 01 01 02 03 04|01 02 03 04", "unknown:AA|", "unknown:BB|"}},
    {"garbage before a frame", "00 FF 1B 01 01 02 03 04",
     {"unknown:00|", "unknown:FF|", "cells:1B 01 01 02 03 04|01 02 03 04"}},
    {"unknown identifier", "1B 07 1B 05", {"unknown:1B 07|", "start-up 05:1B 05|"}},
    {"lone escape before a frame", "1B 1B 01 01 02 03 04",
     {"unknown:1B|", "cells:1B 01 01 02 03 04|01 02 03 04"}},
    {"escape not doubled inside cells", "1B 01 01 1B 02 03 04",
     {"incomplete:1B 01 01|01", "unknown:1B 02|", "unknown:03|", "unknown:04|"}},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// DecodeCase. Failures then show the input hex.
void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.input; }

class SornOutputDecoderCases : public testing::TestWithParam<DecodeCase> {};

TEST_P(SornOutputDecoderCases, Decodes)
{
    // The 4 must match the table, whose cell frames carry four cells; another count would end them
    // elsewhere.
    EXPECT_EQ(Decode(GetParam().input, 4), GetParam().frames);
}

INSTANTIATE_TEST_SUITE_P(Wire, SornOutputDecoderCases, testing::ValuesIn(kDecodeCases),
                         [](const testing::TestParamInfo<DecodeCase>& info) {
                             std::string name = info.param.name;
                             // Test names allow only letters, digits and underscores, so "cell
                             // frame" becomes "cell_frame". Two names that differ only in
                             // punctuation would clash.
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

TEST(SornOutputDecoder, CellCountComesFromTheDisplay)
{
    // With one cell, 1B 01 07 is already complete. The second frame ends after 01, and the surplus
    // 02, 03 and 04 each come out as an unknown byte.
    EXPECT_EQ(Decode("1B 01 07 1B 01 01 02 03 04", 1),
              (std::vector<std::string>{"cells:1B 01 07|07", "cells:1B 01 01|01", "unknown:02|", "unknown:03|",
                                        "unknown:04|"}));
}

TEST(SornOutputDecoder, FrameInProgressIsPendingUntilFlushed)
{
    SornOutputDecoder decoder(4);
    std::vector<DecodedFrame> frames;
    // The last 1B is undecided: another 1B would make it a cell, an identifier would start a new
    // frame. Until then no frame is reported.
    for (uint8_t b : Bytes("1B 01 01 1B")) decoder.Feed(b, 0, frames);
    EXPECT_TRUE(frames.empty());
    EXPECT_EQ(HexBytes(decoder.PendingBytes()), "1B 01 01 1B");

    decoder.Flush(frames);
    ASSERT_EQ(frames.size(), 1u);
    // The flush keeps the undecided 1B in the wire bytes but not in the payload, so no byte is
    // lost and no cell is invented.
    EXPECT_EQ(Describe(frames[0]), "incomplete:1B 01 01 1B|01");
    EXPECT_TRUE(decoder.PendingBytes().empty());

    // Back in step afterwards.
    for (uint8_t b : Bytes("1B 05")) decoder.Feed(b, 0, frames);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[1].kind, FrameKind::Startup05);
}

TEST(SornOutputDecoder, TimesAreThoseOfTheFirstAndLastByte)
{
    SornOutputDecoder decoder(2);
    std::vector<DecodedFrame> frames;
    // Time advances before each byte, so the first byte is at 110 and the tenth at 200.
    int64_t t = 100;
    // A short cell frame cut by 1B 05: it ends at its own last byte, the next starts at the 1B.
    for (uint8_t b : Bytes("1B 01 1B 1B 1B 05 1B 01 0A 0B")) decoder.Feed(b, t += 10, frames);
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0].kind, FrameKind::Incomplete);
    EXPECT_EQ(frames[0].firstByteNs, 110);
    // The doubled escape ends at 140. The 1B at 150 waits for the 05 at 160 before it is known to
    // start the next frame, yet it keeps its own time there.
    EXPECT_EQ(frames[0].lastByteNs, 140);
    EXPECT_EQ(frames[1].kind, FrameKind::Startup05);
    EXPECT_EQ(frames[1].firstByteNs, 150);
    EXPECT_EQ(frames[1].lastByteNs, 160);
    EXPECT_EQ(frames[2].kind, FrameKind::Cells);
    EXPECT_EQ(frames[2].firstByteNs, 170);
    EXPECT_EQ(frames[2].lastByteNs, 200);
}

} // namespace
