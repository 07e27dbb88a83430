// The input parser against byte sequences from the wire: which handlers run, with what.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "RecordingParser.h"

namespace {

using Bytes = std::vector<unsigned char>;
using Calls = std::vector<std::string>;

Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// The parentheses matter: with braces the compiler would prefer the initializer-list constructor
// and treat n as a data byte.
Bytes Repeat(unsigned char b, int n) { return Bytes(static_cast<size_t>(n), b); }

// Rising values make a lost or swapped byte visible. The cases stay at 16 or below, short of 0x1B
// (27), so nothing needs doubling; 0x0D does occur in the longer ones, which shows that it ends a
// 0x0B frame but not these.
Bytes Counting(int n)
{
    Bytes b;
    for (int i = 0; i < n; ++i) b.push_back(static_cast<unsigned char>(i + 1));
    return b;
}

// Has to match the text that RecordingParser stores character for character. For 'h', 'i', 0x0D
// under OnMessage0B it gives "OnMessage0B 3: 68 69 0d".
std::string BufferCall(const char* name, const Bytes& b)
{
    std::string line = std::string(name) + " " + std::to_string(b.size()) + ":";
    // Exactly a space, two digits and the terminator.
    char hex[4];
    for (unsigned char c : b) {
        std::snprintf(hex, sizeof hex, " %02x", c);
        line += hex;
    }
    return line;
}

// Lets a case mix generated events with literal ones while keeping their order.
Calls Join(std::initializer_list<Calls> parts)
{
    Calls all;
    for (const Calls& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// A frame that is recognised only when the parser is idle with the payload mark clear:
// appended to a case, it shows that the parser found its way back.
const Bytes kProbe = {0x1B, 0x01, 0x07};
// A case that expects nothing but this entry also asserts that the bytes ahead of the probe
// reached no handler.
const std::string kProbeCall = "OnMessage01 07";

// The expected calls are in order: a message's own handler comes first with the raw value, then
// one entry per changed key with the key number and the flag.
struct ParserCase {
    const char* name;
    Bytes input;
    Calls expected;
};

// Keeps googletest from printing the struct's bytes beside each test.
void PrintTo(const ParserCase& c, std::ostream* os) { *os << c.name; }

class ParserCases : public ::testing::TestWithParam<ParserCase> {};

TEST_P(ParserCases, CallsHandlers)
{
    // The marks live outside the parser object, so a new RecordingParser alone is no clean start.
    ClearEscapeMarks();
    RecordingParser parser;
    parser.Feed(GetParam().input);
    // Compares the whole list, so an extra call fails a case just as a missing one does.
    EXPECT_EQ(parser.calls, GetParam().expected);
}

// Googletest builds the test name from this, so the names in one table must differ and hold no
// spaces.
std::string CaseName(const ::testing::TestParamInfo<ParserCase>& info) { return info.param.name; }

// Frame recognition, escapes and recovery.
const ParserCase kFraming[] = {
    {"EscapeEscapeWhileIdleStaysIdle", {0x1B, 0x1B, 0x24, 0x01}, {}},
    {"UnlistedIdentifierZero", Cat({{0x1B, 0x00, 0x24, 0x01}, kProbe}), {kProbeCall}},
    {"Identifiers62To64ActLikeUnlisted", Cat({{0x1B, 0x62, 0x01, 0x1B, 0x63, 0x1B, 0x64, 0x05}, kProbe}), {kProbeCall}},
    {"BytesBeforeTheFirstEscapeIgnored", Cat({{0x24, 0x01, 0x0D}, kProbe}), {kProbeCall}},
    {"OneByteFrames",
     {0x1B, 0x01, 0x11, 0x1B, 0x05, 0x12, 0x1B, 0x09, 0x13, 0x1B, 0x0A, 0x14, 0x1B, 0x14, 0x15, 0x1B, 0x16, 0x16,
      0x1B, 0x17, 0x17, 0x1B, 0x25, 0x18, 0x1B, 0x27, 0x19},
     {"OnMessage01 11", "OnMessage05 12", "OnMessage09 13", "OnMessage0A 14", "OnMessage14 15", "OnMessage16 16",
      "OnMessage17 17", "OnMessage25 18", "OnMessage27 19"}},
    {"DoubledEscapeIsOneDataByte", {0x1B, 0x24, 0x1B, 0x1B},
     {"OnMessage24 1b", "OnKey24 1 0", "OnKey24 2 0", "OnKey24 4 0", "OnKey24 5 0"}},
    {"EscapeThenOtherByteDropsFrameAndByte", Cat({{0x1B, 0x24, 0x1B, 0x28, 0x05}, kProbe}), {kProbeCall}},
    {"NewFrameInsideTwoByteFrameIsLost", Cat({{0x1B, 0x2C, 0x05, 0x1B, 0x24, 0x01}, kProbe}), {kProbeCall}},
    // A long frame with a data byte 1B is dropped whole; the frame after it arrives.
    {"LongFrame8AWithEscapedByteDroppedNextFrameKept",
     Cat({{0x1B, 0x8A, 0x01, 0x1B, 0x1B, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08}, {0x1B, 0x24, 0x01}, kProbe}),
     {"OnMessage24 01", "OnKey24 1 0", kProbeCall}},
    {"LongFrame42WithEscapedByteDroppedNextFrameKept", Cat({{0x1B, 0x42, 0x1B, 0x1B}, Counting(15), {0x1B, 0x24, 0x01}}),
     {"OnMessage24 01", "OnKey24 1 0"}},
    {"LongFrame84WithEscapedByteDroppedNextFrameKept", Cat({{0x1B, 0x84}, Counting(15), {0x1B, 0x1B}, {0x1B, 0x24, 0x01}}),
     {"OnMessage24 01", "OnKey24 1 0"}},
    {"LongFrame8CWithEscapedByteDroppedNextFrameKept",
     Cat({{0x1B, 0x8C}, Counting(7), {0x1B, 0x1B}, Counting(8), {0x1B, 0x24, 0x01}}), {"OnMessage24 01", "OnKey24 1 0"}},
    // Cut short by a new frame, a long frame is lost with the byte after the escape, as any.
    {"LongFrameCutShortLosesTheFrameThatCutIt", Cat({{0x1B, 0x8A, 0x01, 0x1B, 0x1B, 0x24}, kProbe, kProbe}), {kProbeCall}},
    {"DoubledEscapeInsideTwoByteFrame", {0x1B, 0x2D, 0x1B, 0x1B, 0x00}, {"OnMessage2D 1b00", "OnKey29 9 1", "OnKey29 10 1", "OnKey29 12 1", "OnKey29 13 1"}},
    {"DiscardFrame7F", Cat({{0x1B, 0x7F, 0x05}, kProbe}), {kProbeCall}},
    {"RawFrame40TakesSingleEscape", Cat({{0x1B, 0x40, 0x1B}, kProbe}), {"OnMessage40 1b", kProbeCall}},
    {"RawFrame40TakesAnyByte", {0x1B, 0x40, 0x00, 0x1B, 0x40, 0xFF}, {"OnMessage40 00", "OnMessage40 ff"}},
    {"Frame06ByteAndValueHighFirst", {0x1B, 0x06, 0x07, 0x01, 0x02}, {"OnMessage06 07 0102"}},
    {"Frame26PositionLowByteFirst", {0x1B, 0x26, 0x05, 0x02}, {"OnPositionPair 0205"}},
    {"Frame2CValueHighByteFirst", {0x1B, 0x2C, 0x05, 0x02},
     {"OnMessage2C 0502", "OnKey28 2 0", "OnKey28 9 0", "OnKey28 11 0"}},
    {"Frame21LowestBitOfEachHalf", {0x1B, 0x21, 0x00, 0x14, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80},
     {BufferCall("OnMessage21", {0x00, 0x14, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80}), "OnPositionPair 200b"}},
    {"Frame21FirstBitOfEachHalf", {0x1B, 0x21, 0x01, 0xFF, 0xFF, 0xFF, 0x01, 0, 0, 0},
     {BufferCall("OnMessage21", {0x01, 0xFF, 0xFF, 0xFF, 0x01, 0, 0, 0}), "OnPositionPair 0101"}},
    {"Frame21Empty", Cat({{0x1B, 0x21}, Repeat(0, 8)}), {BufferCall("OnMessage21", Repeat(0, 8)), "OnPositionPair 0000"}},
    {"Frame42", Cat({{0x1B, 0x42}, Counting(16)}), {BufferCall("OnMessage42", Counting(16))}},
    {"Frame84", Cat({{0x1B, 0x84}, Counting(16)}), {BufferCall("OnMessage84", Counting(16))}},
    {"Frame8A", Cat({{0x1B, 0x8A}, Counting(8)}), {BufferCall("OnMessage8A", Counting(8))}},
    {"Frame8C", Cat({{0x1B, 0x8C}, Counting(16)}), {BufferCall("OnMessage8C", Counting(16))}},
    {"Frame0BText", {0x1B, 0x0B, 'h', 'i', 0x0D}, {BufferCall("OnMessage0B", {'h', 'i', 0x0D})}},
    {"Frame0BWithEscapedByte", {0x1B, 0x0B, 'a', 0x1B, 0x1B, 0x0D}, {BufferCall("OnMessage0B", {'a', 0x1B, 0x0D})}},
    {"Frame0BJustTerminator", {0x1B, 0x0B, 0x0D}, {BufferCall("OnMessage0B", {0x0D})}},
    {"Frame0BFullBuffer", Cat({{0x1B, 0x0B}, Repeat('a', 255), {0x0D}}),
     {BufferCall("OnMessage0B", Cat({Repeat('a', 255), {0x0D}}))}},
    {"Frame0BOverlongDropped", Cat({{0x1B, 0x0B}, Repeat('a', 256), {0x0D}, kProbe}), {kProbeCall}},
    {"Frame0BInterruptedByFrame", Cat({{0x1B, 0x0B, 'a', 0x1B, 0x24, 0x01, 0x0D}, kProbe}), {kProbeCall}},
    {"BackToBackFrames", {0x1B, 0x24, 0x01, 0x1B, 0x40, 0x02, 0x1B, 0x26, 0x03, 0x00},
     {"OnMessage24 01", "OnKey24 1 0", "OnMessage40 02", "OnPositionPair 0003"}},
};
// Some of the values above, worked out: data 1B is bits 0, 1, 3 and 4, hence keys 1, 2, 4 and 5.
// The bytes 05 02 make 0502 in 0x2C but 0205 in 0x26. 0x21 takes the lowest set bit of each
// four-byte half, counted from 1: 14 in byte 1 is 8 + 2 + 1 = 11, 80 in the last byte is 24 + 7 +
// 1 = 32, and with the second half on top that is 200b. A 0x0B text may be 256 bytes long with its
// 0D; one more byte drops it.
INSTANTIATE_TEST_SUITE_P(Framing, ParserCases, ::testing::ValuesIn(kFraming), CaseName);

// Key bit-fields: each changed bit is one per-key event, in ascending key order, with the
// flag of its message; the first frame is compared with the reset values.
const ParserCase kBitFields[] = {
    {"Key34FirstFrameAllClear", {0x1B, 0x34, 0x00},
     {"OnMessage34 00", "OnKey34 1 1", "OnKey34 2 1", "OnKey34 3 1", "OnKey34 4 1", "OnKey34 5 1", "OnKey34 6 1",
      "OnKey34 7 1", "OnKey34 8 1"}},
    {"Key34FirstFrameWithBitSetPressesNothing", {0x1B, 0x34, 0xFF}, {"OnMessage34 ff"}},
    {"Key34PressRelease", {0x1B, 0x34, 0xFD, 0x1B, 0x34, 0xFF}, {"OnMessage34 fd", "OnKey34 2 1", "OnMessage34 ff", "OnKey34 2 0"}},
    {"Key23SetMeansFlag1", {0x1B, 0x23, 0x81, 0x1B, 0x23, 0x01}, {"OnMessage23 81", "OnKey23 1 1", "OnKey23 8 1", "OnMessage23 01", "OnKey23 8 0"}},
    {"Key24SetMeansFlag0", {0x1B, 0x24, 0x81, 0x1B, 0x24, 0x01}, {"OnMessage24 81", "OnKey24 1 0", "OnKey24 8 0", "OnMessage24 01", "OnKey24 8 1"}},
    {"Key28FirstFrameAllSet", {0x1B, 0x28, 0xFF},
     {"OnMessage28 ff", "OnKey28 1 1", "OnKey28 2 1", "OnKey28 3 1", "OnKey28 4 1", "OnKey28 5 1", "OnKey28 6 1",
      "OnKey28 7 1", "OnKey28 8 1"}},
    {"Key28ActiveLow", {0x1B, 0x28, 0xFF, 0x1B, 0x28, 0xFE},
     Join({{"OnMessage28 ff"}, {"OnKey28 1 1", "OnKey28 2 1", "OnKey28 3 1", "OnKey28 4 1", "OnKey28 5 1", "OnKey28 6 1", "OnKey28 7 1", "OnKey28 8 1"},
           {"OnMessage28 fe", "OnKey28 1 0"}})},
    {"Key29SetMeansFlag1", {0x1B, 0x29, 0x40}, {"OnMessage29 40", "OnKey29 7 1"}},
    {"Key2BSetMeansFlag0", {0x1B, 0x2B, 0x09, 0x1B, 0x2B, 0x08}, {"OnMessage2B 09", "OnKey2B 1 0", "OnKey2B 4 0", "OnMessage2B 08", "OnKey2B 1 1"}},
    {"Key2CSixteenBitsClearMeansFlag1", {0x1B, 0x2C, 0x80, 0x01, 0x1B, 0x2C, 0x00, 0x00},
     {"OnMessage2C 8001", "OnKey28 1 0", "OnKey28 16 0", "OnMessage2C 0000", "OnKey28 1 1", "OnKey28 16 1"}},
    {"Key2DSixteenBitsSetMeansFlag1", {0x1B, 0x2D, 0x01, 0x00}, {"OnMessage2D 0100", "OnKey29 9 1"}},
    {"Key33SixteenBits", {0x1B, 0x33, 0x04, 0x00, 0x1B, 0x33, 0x00, 0x00},
     {"OnMessage33 0400", "OnKey2B 11 0", "OnMessage33 0000", "OnKey2B 11 1"}},
    {"SameByteTwiceReportsOnce", {0x1B, 0x24, 0x01, 0x1B, 0x24, 0x01}, {"OnMessage24 01", "OnKey24 1 0", "OnMessage24 01"}},
    // 0x28 and 0x2C share a per-key handler, not their remembered value.
    {"Key28And2CRememberApart", {0x1B, 0x28, 0x01, 0x1B, 0x2C, 0x00, 0x01},
     {"OnMessage28 01", "OnKey28 1 1", "OnMessage2C 0001", "OnKey28 1 0"}},
    {"Key2BAnd33RememberApart", {0x1B, 0x2B, 0x01, 0x1B, 0x33, 0x00, 0x01},
     {"OnMessage2B 01", "OnKey2B 1 0", "OnMessage33 0001", "OnKey2B 1 0"}},
};
// The remembered fields start at 00, except 0x34, which starts at FF: its first frame FD therefore
// changes bit 1 alone. What a set bit means depends on the message: flag 0 for 24, 2B, 2C, 33 and
// 34, flag 1 for 23, 28, 29 and 2D. 28 and 2C share OnKey28 with opposite senses, so bit 0 set
// gives "OnKey28 1 1" from one and "OnKey28 1 0" from the other.
INSTANTIATE_TEST_SUITE_P(BitFields, ParserCases, ::testing::ValuesIn(kBitFields), CaseName);

// Builds one event per bitmap byte, both ends included, for the same bit in each. Bytes 0 to 10
// with bit 7 give the indexes 7, 15 and so on up to 87.
Calls RoutingEvents(const char* handler, int fromByte, int toByte, int bit, int pressed)
{
    Calls calls;
    for (int k = fromByte; k <= toByte; ++k) calls.push_back(std::string(handler) + " " + std::to_string(8 * k + bit) + " " + std::to_string(pressed));
    return calls;
}

// Routing bitmaps: evaluated byte by byte; a bitmap ends only when a new frame starts.
const ParserCase kRouting[] = {
    {"Bitmap22EvaluatedAtOnceEndedByNextFrame", {0x1B, 0x22, 0x01, 0x1B, 0x24, 0x00}, {"OnKey22 0 1", "OnMessage24 00"}},
    {"Bitmap22SecondByte", {0x1B, 0x22, 0x00, 0x01}, {"OnKey22 8 1"}},
    {"Bitmap20AllBitsOfAByte", {0x1B, 0x20, 0xFF},
     {"OnKey20 0 1", "OnKey20 1 1", "OnKey20 2 1", "OnKey20 3 1", "OnKey20 4 1", "OnKey20 5 1", "OnKey20 6 1", "OnKey20 7 1"}},
    {"Bitmap22ReleaseAgainstRemembered", {0x1B, 0x22, 0x04, 0x1B, 0x22, 0x00}, {"OnKey22 2 1", "OnKey22 2 0"}},
    {"Bitmap22NewFrameStartsAtByteZero", {0x1B, 0x22, 0x01, 0x02, 0x1B, 0x22, 0x03}, {"OnKey22 0 1", "OnKey22 9 1", "OnKey22 1 1"}},
    {"Bitmap22ElevenBytesThenTwelfthDropped", Cat({{0x1B, 0x22}, Repeat(0x01, 11), {0xFF, 0x24, 0x01}, kProbe}),
     Join({RoutingEvents("OnKey22", 0, 10, 0, 1), {kProbeCall}})},
    {"Bitmap20ElevenBytesThenTwelfthDropped", Cat({{0x1B, 0x20}, Repeat(0x80, 11), {0xFF}, kProbe}),
     Join({RoutingEvents("OnKey20", 0, 10, 7, 1), {kProbeCall}})},
    {"Bitmap20DoubledEscapeIsData", {0x1B, 0x20, 0x1B, 0x1B}, {"OnKey20 0 1", "OnKey20 1 1", "OnKey20 3 1", "OnKey20 4 1"}},
    {"Bitmap22EscapeThenUnlistedGoesIdle", Cat({{0x1B, 0x22, 0x1B, 0x00, 0x01}, kProbe}), {kProbeCall}},
    {"Bitmap22EndedByBitmap20", {0x1B, 0x22, 0x01, 0x1B, 0x20, 0x01}, {"OnKey22 0 1", "OnKey20 0 1"}},
    {"BitmapsRememberApart", {0x1B, 0x22, 0x01, 0x1B, 0x20, 0x01, 0x1B, 0x22, 0x01}, {"OnKey22 0 1", "OnKey20 0 1"}},
    {"Bitmap22EndedByRawFrame", {0x1B, 0x22, 0x01, 0x1B, 0x40, 0x1B}, {"OnKey22 0 1", "OnMessage40 1b"}},
};
// Bitmap handlers get an index from 0 and a 1 for pressed, while the bit-field handlers count keys
// from 1. Each byte is compared with what its own position held before, and positions not sent
// keep their value: after 01 02, a new frame with 03 reports index 1 alone, and index 9 stays
// pressed. Eleven bytes cover 88 keys, after which the parser is idle and FF 24 01, having no
// escape, is ignored.
INSTANTIATE_TEST_SUITE_P(Routing, ParserCases, ::testing::ValuesIn(kRouting), CaseName);

// For tests that look at state between feeds, which the tables above, with one feed per parser,
// cannot show.
class ParserState : public ::testing::Test {
protected:
    void SetUp() override { ClearEscapeMarks(); }
    RecordingParser parser;
};

TEST_F(ParserState, PayloadEscapeMarkOutlivesTheParser)
{
    {
        // The inner block destroys this parser before the second one exists, so what carries over
        // cannot be stored in the object.
        RecordingParser first;
        first.Feed({0x1B, 0x24, 0x1B});  // mark set, frame unfinished
    }
    RecordingParser second;
    // Two probes are needed: 07 of the first is taken as the byte after an escape, which drops
    // that frame and uses up the mark, and the second then arrives.
    second.Feed(Cat({kProbe, kProbe}));
    EXPECT_EQ(second.calls, Calls{kProbeCall}) << "the first probe's payload meets the old mark";
}

TEST_F(ParserState, BitmapEscapeMarkOutlivesTheParser)
{
    {
        RecordingParser first;
        // Stops after a lone escape inside the bitmap, with the byte that would settle its meaning
        // still to come.
        first.Feed({0x1B, 0x22, 0x1B});
    }
    RecordingParser second;
    // With the mark set, 24 is taken as the identifier of a new frame, not as bitmap data.
    second.Feed({0x1B, 0x22, 0x24, 0x05});
    // 05 is bits 0 and 2, so keys 1 and 3. A leftover mark loses a frame with a fixed payload, but
    // here it starts one.
    EXPECT_EQ(second.calls, (Calls{"OnMessage24 05", "OnKey24 1 0", "OnKey24 3 0"}));
}

TEST_F(ParserState, ResetFrameKeepsEscapeMark)
{
    parser.Feed({0x1B, 0x24, 0x1B});
    parser.ResetFrame();
    // Idle and free of marks are two separate conditions: the parser reports idle here, yet the
    // first probe below is still lost.
    EXPECT_TRUE(parser.IsIdle());
    parser.Feed(Cat({kProbe, kProbe}));
    EXPECT_EQ(parser.calls, Calls{kProbeCall});
}

TEST_F(ParserState, ResetFrameAbandonsFrame)
{
    parser.Feed({0x1B, 0x2C, 0x01});
    parser.ResetFrame();
    // Were the frame still open, 02 would complete it as 0102 and call OnMessage2C; after the
    // reset it is a stray byte ahead of an escape.
    parser.Feed(Cat({{0x02}, kProbe}));
    EXPECT_EQ(parser.calls, Calls{kProbeCall});
}

TEST_F(ParserState, ResetFrameKeepsKeyMemory)
{
    parser.Feed({0x1B, 0x24, 0x01, 0x1B, 0x22, 0x01});
    parser.ResetFrame();
    // Drops the calls of the first round, so that what follows shows the effect of the second feed
    // alone.
    parser.calls.clear();
    parser.Feed({0x1B, 0x24, 0x01, 0x1B, 0x22, 0x01});
    // OnMessage24 runs for each complete frame, changed or not, but key 1 is remembered as pressed
    // and gives no event. The bitmap has just per-key events, so it leaves no trace at all.
    EXPECT_EQ(parser.calls, Calls{"OnMessage24 01"});
}

TEST_F(ParserState, ResetKeyMemoryRestoresStartValues)
{
    // Touches both kinds of memory, the key bit-fields and the two routing bitmaps, and 0x34 with
    // its different start value.
    parser.Feed({0x1B, 0x24, 0x01, 0x1B, 0x34, 0x00, 0x1B, 0x2C, 0x00, 0x01, 0x1B, 0x20, 0x01, 0x1B, 0x22, 0x00, 0x02});
    parser.ResetKeyMemory();
    parser.calls.clear();
    parser.Feed({0x1B, 0x24, 0x01, 0x1B, 0x34, 0x00, 0x1B, 0x2C, 0x00, 0x01, 0x1B, 0x20, 0x01, 0x1B, 0x22, 0x00, 0x02});
    // The eight OnKey34 events show that 0x34 went back to FF: from 00, a 00 frame would change
    // nothing.
    EXPECT_EQ(parser.calls,
              (Calls{"OnMessage24 01", "OnKey24 1 0", "OnMessage34 00", "OnKey34 1 1", "OnKey34 2 1", "OnKey34 3 1",
                     "OnKey34 4 1", "OnKey34 5 1", "OnKey34 6 1", "OnKey34 7 1", "OnKey34 8 1", "OnMessage2C 0001",
                     "OnKey28 1 0", "OnKey20 0 1", "OnKey22 9 1"}));
}

TEST_F(ParserState, ResetKeyMemoryLeavesFrameOpen)
{
    parser.Feed({0x1B, 0x24});
    // Comes between the identifier and its data byte; the frame has to complete as if nothing had
    // happened.
    parser.ResetKeyMemory();
    parser.Feed({0x01});
    EXPECT_EQ(parser.calls, (Calls{"OnMessage24 01", "OnKey24 1 0"}));
}

TEST_F(ParserState, PositionPairRemembered)
{
    parser.Feed({0x1B, 0x21, 0x02, 0, 0, 0, 0, 0, 0x01, 0});
    // Bit 1 of the first half is position 2. In the second half, bit 0 of its third byte is 16 + 1
    // = 17, or 0x11, which goes into the high byte.
    EXPECT_EQ(parser.LastPositionPair(), 0x1102);
}

// A handler called directly with a short buffer looks only at the bytes it was given.
TEST_F(ParserState, PositionPairFromShortBuffer)
{
    // 04 in byte 1 is position 8 + 2 + 1 = 11, or 0b. The second half lies beyond the length given
    // and counts as 0.
    const unsigned char bytes[2] = {0x00, 0x04};
    parser.OnMessage21(bytes, 2);
    // A negative length means no bytes at all, so both positions are 0. Its entry is written out
    // by hand below because BufferCall takes the length from a vector and cannot produce -1.
    parser.OnMessage21(bytes, -1);
    EXPECT_EQ(parser.calls, (Calls{BufferCall("OnMessage21", {0x00, 0x04}), "OnPositionPair 000b",
                                   "OnMessage21 -1:", "OnPositionPair 0000"}));
}

// A device's handler may start a reset of its own input (reconnect) in the middle of a
// bitmap; the bitmap byte being evaluated must still finish cleanly.
TEST(ParserHandlers, ResetFromInsideBitmapHandler)
{
    // This test does not use the ParserState fixture, so it has to clear the marks itself.
    ClearEscapeMarks();
    struct Resetting : RecordingParser {
        void OnKey22(int16_t i, unsigned char p) override
        {
            // Records the event first, then resets, so each event of the bitmap byte stays visible
            // even though the frame is already abandoned.
            RecordingParser::OnKey22(i, p);
            ResetFrame();
        }
    } parser;
    // 03 has two changed bits. The handler resets at the first, and the second must still be
    // reported. The next byte, 01, then meets an idle parser; in an open bitmap it would have been
    // "OnKey22 8 1".
    parser.Feed(Cat({{0x1B, 0x22, 0x03, 0x01}, kProbe}));
    EXPECT_EQ(parser.calls, (Calls{"OnKey22 0 1", "OnKey22 1 1", kProbeCall}));
}

}  // namespace
