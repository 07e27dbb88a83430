// The finder's reading of the line, fed with the bytes the simulated displays send.

#include "DisplayBytes.h"
#include "LineObserver.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

using namespace finder_test;
using displaysim::KeyMessage;
using displaysim::ModularDisplay;
namespace frames = displaysim::SornKeyFrames;

namespace {

LineEvidence Observe(const Bytes& bytes)
{
    LineObserver observer;
    observer.Feed(bytes.data(), static_cast<int>(bytes.size()));
    return observer.Evidence();
}

struct Case {
    const char* name;
    Bytes bytes;
    bool singleUnit;
    int routingCell;
    int brailleKey; // highest, 0 for none
    bool frontKey;
    bool modules;
    std::vector<uint16_t> types;
};

Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts) Append(all, part);
    return all;
}

TEST(LineObserver, ReadsWhatEachKindOfKeyShows)
{
    const Case cases[] = {
        {"rightmost routing key of 40 cells, bitmap", RoutingKey(40), true, 40, 0, false, false, {}},
        {"routing key of 80 cells, bitmap", RoutingKey(80), true, 80, 0, false, false, {}},
        {"routing byte 0x27", Concat({frames::RoutingByte(24), frames::RoutingByte(0)}), true, 24, 0, false, false, {}},
        {"bitmap byte 1B (cells 1, 2, 4, 5) is sent twice",
         frames::RoutingBitmap({0x1B}),
         true,
         5,
         0,
         false,
         false,
         {}},
        {"dot 1 by 0x33", BrailleKey(1), true, 0, 1, false, false, {}},
        {"key 11 by 0x33", BrailleKey(11), true, 0, 11, false, false, {}},
        {"dot 8 by 0x2B", frames::KeyField(KeyMessage::Msg2B, 0x80), true, 0, 8, false, false, {}},
        {"a front key", frames::KeyField(KeyMessage::Msg24, 0x01), true, 0, 0, true, false, {}},
        {"the active-low field at rest", frames::KeyField(KeyMessage::Msg28, 0xFF), true, 0, 0, true, false, {}},
        {"a 0x33 frame cut short by a front key",
         Concat({{0x1B, 0x33, 0x04}, frames::KeyField(KeyMessage::Msg24, 1)}),
         true,
         0,
         0,
         true,
         false,
         {}},
        {"a modular display's routing key", ModularDisplay(80).RoutingBlocks(80), false, 0, 0, false, true, {}},
        {"a modular display's answer",
         ModuleAnswer(*FindModel("slo64drv")),
         false,
         0,
         0,
         false,
         true,
         {0x4181, 0x4190, 0x4192}},
        {"a module with 1B in its serial number",
         ModularDisplay::InfoBlock(0x4180, 0x1B1B, 1),
         false,
         0,
         0,
         false,
         true,
         {0x4180}},
        {"a module pulled out is not one it has",
         ModularDisplay::InfoBlock(0x4180, 1, 0),
         false,
         0,
         0,
         false,
         true,
         {}},
        {"a modem's text", {'A', 'T', 'Z', '\r', '\n', 'O', 'K', '\r', '\n'}, false, 0, 0, false, false, {}},
        {"doubled escapes alone", {0x1B, 0x1B, 0x1B, 0x1B}, false, 0, 0, false, false, {}},
        {"a message the finder does not read", {0x1B, 0x21, 1, 2, 3, 4, 5, 6, 7, 8}, false, 0, 0, false, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LineEvidence e = Observe(c.bytes);
        EXPECT_EQ(e.singleUnitKeys, c.singleUnit);
        EXPECT_EQ(e.highestRoutingCell, c.routingCell);
        EXPECT_EQ(e.brailleKeySeen, c.brailleKey != 0);
        EXPECT_EQ(e.highestBrailleKey, c.brailleKey);
        EXPECT_EQ(e.frontKeySeen, c.frontKey);
        EXPECT_EQ(e.moduleBlocks, c.modules);
        EXPECT_EQ(e.moduleTypes, c.types);
        EXPECT_EQ(e.AnsweredAsDisplay(), c.singleUnit || c.modules);
    }
}

// A port hands over its bytes in whatever pieces the line delivers them.
TEST(LineObserver, TheSameEvidenceWhateverPiecesTheBytesComeIn)
{
    std::mt19937 random(22);
    for (int round = 0; round < 300; ++round) {
        Bytes bytes;
        for (int frames = 1 + random() % 6; frames > 0; --frames) {
            switch (random() % 5) {
            case 0:
                Append(bytes, RoutingKey(1 + static_cast<int>(random() % 88)));
                break;
            case 1:
                Append(bytes, BrailleKey(1 + static_cast<int>(random() % 16)));
                break;
            case 2:
                Append(bytes, frames::RoutingByte(static_cast<uint8_t>(random())));
                break;
            case 3:
                Append(bytes,
                       ModularDisplay::InfoBlock(static_cast<uint16_t>(random()), static_cast<uint16_t>(random()), 1));
                break;
            default:
                Append(bytes, frames::KeyField(KeyMessage::Msg24, static_cast<uint16_t>(random() % 256)));
                break;
            }
        }
        const LineEvidence whole = Observe(bytes);
        LineObserver pieces;
        for (std::size_t at = 0; at < bytes.size();) {
            const std::size_t n = std::min<std::size_t>(1 + random() % 7, bytes.size() - at);
            pieces.Feed(bytes.data() + at, static_cast<int>(n));
            at += n;
        }
        const LineEvidence& split = pieces.Evidence();
        EXPECT_EQ(split.highestRoutingCell, whole.highestRoutingCell) << round;
        EXPECT_EQ(split.highestBrailleKey, whole.highestBrailleKey) << round;
        EXPECT_EQ(split.frontKeySeen, whole.frontKeySeen) << round;
        EXPECT_EQ(split.moduleTypes, whole.moduleTypes) << round;
        EXPECT_EQ(split.singleUnitKeys, whole.singleUnitKeys) << round;
    }
}

} // namespace
