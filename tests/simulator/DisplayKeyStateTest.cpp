/*
 * Presses and releases keys on a simulated display and compares the frame each change returns, as
 * hex text, with the bytes expected on the wire. The main test runs tables of steps through Do,
 * which turns each into one call on a DisplayKeyState; state builds up within a case, so the order
 * of its steps matters. The other tests read the held keys back, replace a field as a whole, reset
 * it, and ask for keys and sizes outside the limits.
 */
#include "DisplayKeyState.h"
#include "DecodedFrame.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace displaysim;

namespace {

// The frame is the complete message after the step, written as HexBytes writes it: upper case,
// with single spaces.
struct Step {
    enum Action { Press, Release, PressRouting, ReleaseRouting } action;
    KeyMessage message;  // unused for routing
    int key;             // key or routing cell
    const char* frame;
};

std::vector<uint8_t> Do(DisplayKeyState& keys, const Step& step)
{
    switch (step.action) {
    case Step::Press: return keys.Press(step.message, step.key);
    case Step::Release: return keys.Release(step.message, step.key);
    case Step::PressRouting: return keys.PressRouting(step.key);
    case Step::ReleaseRouting: return keys.ReleaseRouting(step.key);
    }
    // The switch covers all four actions; this return serves compilers that warn because an enum
    // could hold another value.
    return {};
}

// The routing bitmap has eight cells per byte, so 3 stands for a display of 24 cells.
struct SequenceCase {
    const char* name;
    int routingBytes;
    std::vector<Step> steps;
};

TEST(DisplayKeyState, EachChangeSendsTheWholeField)
{
    using K = KeyMessage;
    // Worked values: keys 1, 2, 4 and 5 add up to 0x1B, which goes out doubled. Key 11 of 0x33 is
    // bit 10, so 04 00. Cell 88 is bit 7 of byte 10 and stretches a one-byte bitmap to eleven. The
    // frame that releases it is still eleven bytes long, because a receiver that compares byte by
    // byte would miss the release in a shorter one; the next frame is back to one byte.
    const SequenceCase cases[] = {
        {"24: a set bit is a pressed key", 5,
         {{Step::Press, K::Msg24, 1, "1B 24 01"},
          {Step::Press, K::Msg24, 3, "1B 24 05"},
          {Step::Release, K::Msg24, 1, "1B 24 04"},
          {Step::Release, K::Msg24, 3, "1B 24 00"}}},
        {"28: a cleared bit is a pressed key", 5,
         {{Step::Press, K::Msg28, 1, "1B 28 FE"},
          {Step::Press, K::Msg28, 8, "1B 28 7E"},
          {Step::Release, K::Msg28, 1, "1B 28 7F"}}},
        {"34: all keys up is 00", 5,
         {{Step::Press, K::Msg34, 2, "1B 34 02"}, {Step::Release, K::Msg34, 2, "1B 34 00"}}},
        {"2B: escape doubled", 5,
         {{Step::Press, K::Msg2B, 1, "1B 2B 01"},
          {Step::Press, K::Msg2B, 2, "1B 2B 03"},
          {Step::Press, K::Msg2B, 4, "1B 2B 0B"},
          {Step::Press, K::Msg2B, 5, "1B 2B 1B 1B"}}},
        {"33: 16 bits, high byte first", 5,
         {{Step::Press, K::Msg33, 11, "1B 33 04 00"},
          {Step::Press, K::Msg33, 1, "1B 33 04 01"},
          {Step::Release, K::Msg33, 11, "1B 33 00 01"}}},
        {"2C: key 16 is the top bit", 5, {{Step::Press, K::Msg2C, 16, "1B 2C 80 00"}}},
        {"messages keep separate fields", 5,
         {{Step::Press, K::Msg24, 1, "1B 24 01"}, {Step::Press, K::Msg2B, 1, "1B 2B 01"},
          {Step::Release, K::Msg24, 1, "1B 24 00"}}},
        {"routing: bitmap as long as the display's cells", 3,
         {{Step::PressRouting, K::Msg24, 9, "1B 22 00 01 00"},
          {Step::ReleaseRouting, K::Msg24, 9, "1B 22 00 00 00"}}},
        {"routing beyond the display's cells lengthens the bitmap while held", 1,
         {{Step::PressRouting, K::Msg24, 88, "1B 22 00 00 00 00 00 00 00 00 00 00 80"},
          {Step::PressRouting, K::Msg24, 1, "1B 22 01 00 00 00 00 00 00 00 00 00 80"},
          {Step::ReleaseRouting, K::Msg24, 88, "1B 22 01 00 00 00 00 00 00 00 00 00 00"},
          {Step::ReleaseRouting, K::Msg24, 1, "1B 22 00"}}},
        {"routing: escape doubled", 2,
         {{Step::PressRouting, K::Msg24, 1, "1B 22 01 00"},
          {Step::PressRouting, K::Msg24, 2, "1B 22 03 00"},
          {Step::PressRouting, K::Msg24, 4, "1B 22 0B 00"},
          {Step::PressRouting, K::Msg24, 5, "1B 22 1B 1B 00"}}},
    };
    for (const SequenceCase& c : cases) {
        // A new state for each case, so its first step starts with all keys up.
        DisplayKeyState keys(c.routingBytes);
        for (std::size_t i = 0; i < c.steps.size(); ++i)
            EXPECT_EQ(HexBytes(Do(keys, c.steps[i])), c.steps[i].frame) << c.name << ", step " << i + 1;
    }
}

TEST(DisplayKeyState, StartsWithEveryKeyUp)
{
    DisplayKeyState keys(5);
    EXPECT_EQ(HexBytes(keys.CurrentFrame(KeyMessage::Msg24)), "1B 24 00");
    // For 0x28 a set bit is a key that is up, so its resting field is FF where the others rest at
    // zero.
    EXPECT_EQ(HexBytes(keys.CurrentFrame(KeyMessage::Msg28)), "1B 28 FF");
    EXPECT_EQ(HexBytes(keys.CurrentFrame(KeyMessage::Msg34)), "1B 34 00");
    EXPECT_EQ(HexBytes(keys.CurrentFrame(KeyMessage::Msg33)), "1B 33 00 00");
    // Runs through the message table, so a message added there is checked as well. Keys count from
    // 1 to the message's own limit.
    for (const KeyMessageInfo& info : kKeyMessages)
        for (int key = 1; key <= info.keys; ++key) EXPECT_FALSE(keys.IsPressed(info.message, key));
}

TEST(DisplayKeyState, KnowsWhichKeysAreHeld)
{
    DisplayKeyState keys(5);
    keys.Press(KeyMessage::Msg28, 3);
    keys.PressRouting(40);
    EXPECT_TRUE(keys.IsPressed(KeyMessage::Msg28, 3));
    EXPECT_FALSE(keys.IsPressed(KeyMessage::Msg28, 2));
    EXPECT_TRUE(keys.IsRoutingPressed(40));
    EXPECT_FALSE(keys.IsRoutingPressed(39));

    // A raw field is the new state: 28 with bit 0 clear holds key 1 only.
    EXPECT_EQ(HexBytes(keys.SetField(KeyMessage::Msg28, 0xFE)), "1B 28 FE");
    EXPECT_TRUE(keys.IsPressed(KeyMessage::Msg28, 1));
    EXPECT_FALSE(keys.IsPressed(KeyMessage::Msg28, 3));

    keys.Reset();
    EXPECT_FALSE(keys.IsPressed(KeyMessage::Msg28, 1));
    EXPECT_FALSE(keys.IsRoutingPressed(40));
}

TEST(DisplayKeyState, RefusesKeysTheDisplayDoesNotHave)
{
    // Five routing bytes are 40 cells, yet the limit for routing is 88, the full bitmap, whatever
    // the display's own length.
    DisplayKeyState keys(5);
    // Keys count from 1, so 0 is refused like 9, the first past the eight keys of 0x24. For 0x33
    // the first refused is 17.
    EXPECT_THROW(keys.Press(KeyMessage::Msg24, 0), std::out_of_range);
    EXPECT_THROW(keys.Press(KeyMessage::Msg24, 9), std::out_of_range);
    EXPECT_THROW(keys.Release(KeyMessage::Msg33, 17), std::out_of_range);
    EXPECT_THROW(keys.PressRouting(0), std::out_of_range);
    EXPECT_THROW(keys.PressRouting(89), std::out_of_range);
    // 0x34 is a one-byte field, so 0x100 is the first value that does not fit.
    EXPECT_THROW(keys.SetField(KeyMessage::Msg34, 0x100), std::out_of_range);
    EXPECT_EQ(HexBytes(keys.CurrentFrame(KeyMessage::Msg34)), "1B 34 00");  // unchanged
    // A display needs 1 to 11 routing bytes; 0 and 12 lie just outside.
    EXPECT_THROW(DisplayKeyState(0), std::invalid_argument);
    EXPECT_THROW(DisplayKeyState(12), std::invalid_argument);
}

} // namespace
