/*
 * Checks the bytes that key and routing messages become on the wire, without opening a port. Each
 * expected string starts with 1B and the identifier, followed by the data with every 1B in it
 * doubled. Further tests cover values the encoder must refuse and the lookup of key messages by
 * identifier.
 */
#include "DriverPort.h"
#include "DecodedFrame.h"
#include "SornKeyFrames.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace displaysim;

namespace {

// The bytes are encoded while the table is built, so an exception there ends the whole test
// instead of failing one case.
struct EncodeCase {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* expected;
};

TEST(SornKeyFrames, EncodesKeyMessagesWithEscapesDoubled)
{
    // Two-byte fields go high byte first and are escaped byte by byte: 0x1B00 becomes 1B 1B 00,
    // and 0x001B becomes 00 1B 1B.
    const EncodeCase cases[] = {
        {"24 01", SornKeyFrames::KeyField(KeyMessage::Msg24, 0x01), "1B 24 01"},
        {"24 1B", SornKeyFrames::KeyField(KeyMessage::Msg24, 0x1B), "1B 24 1B 1B"},
        {"28 FE", SornKeyFrames::KeyField(KeyMessage::Msg28, 0xFE), "1B 28 FE"},
        {"2B 80", SornKeyFrames::KeyField(KeyMessage::Msg2B, 0x80), "1B 2B 80"},
        {"34 02", SornKeyFrames::KeyField(KeyMessage::Msg34, 0x02), "1B 34 02"},
        {"2C high byte first", SornKeyFrames::KeyField(KeyMessage::Msg2C, 0x0502), "1B 2C 05 02"},
        {"2C 1B in the high byte", SornKeyFrames::KeyField(KeyMessage::Msg2C, 0x1B00), "1B 2C 1B 1B 00"},
        {"2C both bytes 1B", SornKeyFrames::KeyField(KeyMessage::Msg2C, 0x1B1B), "1B 2C 1B 1B 1B 1B"},
        {"33 bit 10", SornKeyFrames::KeyField(KeyMessage::Msg33, 0x0400), "1B 33 04 00"},
        {"33 1B in the low byte", SornKeyFrames::KeyField(KeyMessage::Msg33, 0x001B), "1B 33 00 1B 1B"},
        {"bitmap two bytes", SornKeyFrames::RoutingBitmap({0x00, 0x01}), "1B 22 00 01"},
        {"bitmap 1B", SornKeyFrames::RoutingBitmap({0x1B, 0x00}), "1B 22 1B 1B 00"},
        {"bitmap eleven bytes", SornKeyFrames::RoutingBitmap(std::vector<uint8_t>(11, 0x80)),
         "1B 22 80 80 80 80 80 80 80 80 80 80 80"},
        {"routing byte", SornKeyFrames::RoutingByte(5), "1B 27 05"},
        {"routing byte 1B", SornKeyFrames::RoutingByte(0x1B), "1B 27 1B 1B"},
        {"routing release", SornKeyFrames::RoutingByte(0), "1B 27 00"},
        {"any frame", SornKeyFrames::Frame(0x42, {0x1B, 0x1B, 0x00}), "1B 42 1B 1B 1B 1B 00"},
    };
    for (const EncodeCase& c : cases) EXPECT_EQ(HexBytes(c.bytes), c.expected) << c.what;
}

TEST(SornKeyFrames, RefusesWhatNoDisplaySends)
{
    // 0x100 is the first value that no longer fits this message's single byte.
    EXPECT_THROW(SornKeyFrames::KeyField(KeyMessage::Msg24, 0x100), std::out_of_range);
    EXPECT_THROW(SornKeyFrames::RoutingBitmap({}), std::invalid_argument);
    // Eleven bytes are accepted above, so twelve is the first length over the limit.
    EXPECT_THROW(SornKeyFrames::RoutingBitmap(std::vector<uint8_t>(12, 0)), std::invalid_argument);
}

TEST(SornKeyFrames, FindsKeyMessagesById)
{
    // The assertion stops the test on null, before the next line dereferences the result.
    ASSERT_NE(FindKeyMessage(0x33), nullptr);
    EXPECT_EQ(FindKeyMessage(0x33)->keys, 16);
    EXPECT_EQ(FindKeyMessage(0x22), nullptr);  // routing, not a key field
    EXPECT_EQ(FindKeyMessage(0x23), nullptr);  // no driver acts on it
}

} // namespace
