// Key messages from the wire to the host's callback: parser, key translation and the
// driver's key table together.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ByteLog.h"
#include "DriverLog.h"
#include "DriverLogCapture.h"
#include "KeyPath.h"
#include "RecordingParser.h"

// Googletest finds PrintTo by argument-dependent lookup, so this overload has to stand in the
// global namespace beside HostCall; inside the anonymous namespace below it would be passed over.
// The code is printed in hex because it packs one key number per byte.
void PrintTo(const HostCall& c, std::ostream* os)
{
    // The longest text is 24 characters: ten for the hex code, up to ten for the routing number
    // and four of punctuation.
    char text[48];
    std::snprintf(text, sizeof text, "{0x%08X, %u}", c.code, c.routing);
    *os << text;
}

namespace {

using Bytes = std::vector<unsigned char>;
using R = InputKeyRange;

// Absent gives the device a null keyboard pointer, while TakesNothing gives it a keyboard that
// declines what it is offered. Both should let a key through to the key table, but by different
// paths.
enum class Keyboard { Absent, TakesNothing, TakesKey1, TakesKey13 };

// The frames are raw wire bytes, several messages back to back. The expected list is complete and
// in order, so an empty one asserts that the host hears nothing.
struct KeyCase {
    const char* name;
    InputKeyRange range;
    Keyboard keyboard;
    Bytes frames;
    std::vector<HostCall> expected;
};

// Without this overload googletest would dump the bytes of the struct when it prints a parameter.
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

// Absent falls under the default too: the test still builds a keyboard for it, but does not hand
// it to the device.
std::set<int> Taken(Keyboard k)
{
    switch (k) {
    case Keyboard::TakesKey1: return {1};
    case Keyboard::TakesKey13: return {13};
    default: return {};
    }
}

Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// The frames of a routing bitmap 0x22 with one bit set (or none).
Bytes Bitmap22(int key)
{
    // The key counts from 0 and the host's cells from 1, so Bitmap22(87) puts 0x80 in byte 10 and
    // arrives as cell 88. A single set bit never makes 0x1B, so no byte has to be doubled.
    Bytes b = {0x1B, 0x22};
    // The sign test has to come first: -1 / 8 is 0 in C++, so -1 would match byte 0 and shift by a
    // negative count.
    for (int i = 0; i < C_SornProtInputParser::kRoutingBytes; ++i)
        b.push_back(key >= 0 && key / 8 == i ? static_cast<unsigned char>(1 << (key % 8)) : 0);
    return b;
}

class KeyPathTest : public ::testing::Test {
protected:
    // Escape marks, host calls and captured messages outlive the objects of a test, so leftovers
    // would leak into the next one. A stale escape mark would even change how the first payload
    // byte is read.
    void SetUp() override
    {
        ClearEscapeMarks();
        HostCalls().clear();
        DriverLogCapture::Messages().clear();
        LogMode = 0;
    }
    void TearDown() override { LogMode = 0; }

    // The space that ends the prefix keeps out the driver's "JFWKEYFUNC Result" lines. With
    // position 0, rfind can match at the start of the string alone.
    std::vector<std::string> KeyLogLines() const
    {
        std::vector<std::string> lines;
        for (const std::string& m : DriverLogCapture::Messages())
            if (m.rfind("JFW Key ", 0) == 0) lines.push_back(m);
        return lines;
    }

    // Googletest builds a new fixture for each test and each parameter, so no key is still held
    // from the one before.
    KeyDriver driver;
};

// TestWithParam would bring in a second ::testing::Test base beside the one in KeyPathTest;
// WithParamInterface adds just the parameter.
class KeyCases : public KeyPathTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(KeyCases, ReachTheHost)
{
    const KeyCase& c = GetParam();
    // Declared before the device that gets its address, so it is destroyed after it.
    StandInKeyboard keyboard(Taken(c.keyboard));
    KeyDevice device(driver, c.keyboard == Keyboard::Absent ? nullptr : &keyboard, c.range);
    device.Feed(c.frames);
    EXPECT_EQ(HostCalls(), c.expected);
}

// The names become part of the test names, so they have to be unique in the table and free of
// spaces and punctuation.
std::string CaseName(const ::testing::TestParamInfo<KeyCase>& info) { return info.param.name; }

// In these rows a code holds the chord's keys, lowest number first, one per byte, with bit 31 set.
// Key 2 of 0x24 held while key 1 of 0x34 (number 61) comes up gives 0x8000023D at that first
// release; letting go of key 2 afterwards adds no call. Keys 41 to 44 fill all four bytes, so
// 0x292A2B2C becomes 0xA92A2B2C. A routing key counts as 0x81 with its cell beside it: key 5 held
// with cell 2 is {0x80000581, 2}.
const KeyCase kKeyCases[] = {
    {"Key24PressRelease", R::Keys1To16, Keyboard::TakesNothing, {0x1B, 0x24, 0x01, 0x1B, 0x24, 0x00}, {{0x80000001, 0}}},
    {"Key24HeldWhile34Key1PressedAndReleased", R::Keys1To16, Keyboard::TakesNothing,
     {0x1B, 0x34, 0x00, 0x1B, 0x24, 0x02, 0x1B, 0x34, 0x01, 0x1B, 0x34, 0x00, 0x1B, 0x24, 0x00}, {{0x8000023D, 0}}},
    {"Key24Then24TwoChords", R::Keys1To16, Keyboard::TakesNothing,
     {0x1B, 0x24, 0x10, 0x1B, 0x24, 0x00, 0x1B, 0x24, 0x40, 0x1B, 0x24, 0x00}, {{0x80000005, 0}, {0x80000007, 0}}},
    {"Key28ActiveLow", R::Keys1To16, Keyboard::TakesNothing, {0x1B, 0x28, 0xFF, 0x1B, 0x28, 0xFE, 0x1B, 0x28, 0xFF},
     {{0x80000029, 0}}},
    {"Key2CKey10Is50", R::Keys1To16, Keyboard::TakesNothing, {0x1B, 0x2C, 0x02, 0x00, 0x1B, 0x2C, 0x00, 0x00}, {{0x80000032, 0}}},
    {"Key2CKeys11To16Ignored", R::Keys1To16, Keyboard::TakesNothing, {0x1B, 0x2C, 0xFC, 0x00, 0x1B, 0x2C, 0x00, 0x00}, {}},
    {"Key34SecondAndThirdCrossed", R::Keys1To16, Keyboard::TakesNothing, {0x1B, 0x34, 0x00, 0x1B, 0x34, 0x02, 0x1B, 0x34, 0x00},
     {{0x8000003F, 0}}},
    {"Key34ThirdIs62", R::Keys1To16, Keyboard::TakesNothing, {0x1B, 0x34, 0x00, 0x1B, 0x34, 0x04, 0x1B, 0x34, 0x00},
     {{0x8000003E, 0}}},
    {"Key34FirstFrameStartsFromAllSet", R::Keys1To16, Keyboard::TakesNothing, {0x1B, 0x34, 0x02, 0x1B, 0x34, 0x00}, {}},
    {"Key34Keys6To8Ignored", R::Keys1To16, Keyboard::TakesNothing, {0x1B, 0x34, 0x00, 0x1B, 0x34, 0xE0, 0x1B, 0x34, 0x00}, {}},
    {"Key2BToKeyTable", R::Keys1To16, Keyboard::TakesNothing, {0x1B, 0x2B, 0x01, 0x1B, 0x2B, 0x00}, {{0x8000001F, 0}}},
    {"Key2BTakenByKeyboard", R::Keys1To16, Keyboard::TakesKey1, {0x1B, 0x2B, 0x01, 0x1B, 0x2B, 0x00}, {}},
    {"Key2BUntakenBesideTaken", R::Keys1To16, Keyboard::TakesKey1, {0x1B, 0x2B, 0x03, 0x1B, 0x2B, 0x00}, {{0x80000020, 0}}},
    {"Key2BWithoutKeyboard", R::Keys1To10, Keyboard::Absent, {0x1B, 0x2B, 0x01, 0x1B, 0x2B, 0x00}, {{0x8000001F, 0}}},
    {"Key33Keys1And10", R::Keys1To16, Keyboard::TakesNothing, {0x1B, 0x33, 0x02, 0x01, 0x1B, 0x33, 0x00, 0x00}, {{0x80001F28, 0}}},
    {"Key33Key11IsIndexZeroUnseen", R::Keys1To16, Keyboard::TakesNothing, {0x1B, 0x33, 0x04, 0x00, 0x1B, 0x33, 0x00, 0x00}, {}},
    {"Key33Keys13To16Are41To44", R::Keys1To16, Keyboard::TakesNothing, {0x1B, 0x33, 0xF0, 0x00, 0x1B, 0x33, 0x00, 0x00},
     {{0xA92A2B2C, 0}}},
    {"Key33Key13TakenByKeyboard", R::Keys1To16, Keyboard::TakesKey13, {0x1B, 0x33, 0x10, 0x00, 0x1B, 0x33, 0x00, 0x00}, {}},
    // The models with keys 1 to 10 only.
    {"Keys1To10Key33Keys1And10", R::Keys1To10, Keyboard::TakesNothing, {0x1B, 0x33, 0x02, 0x01, 0x1B, 0x33, 0x00, 0x00},
     {{0x80001F28, 0}}},
    {"Keys1To10Key33Keys11To16Ignored", R::Keys1To10, Keyboard::TakesNothing, {0x1B, 0x33, 0xFC, 0x00, 0x1B, 0x33, 0x00, 0x00}, {}},
    {"Keys1To10WithoutKeyboardKey33Keys11To16Ignored", R::Keys1To10, Keyboard::Absent,
     {0x1B, 0x33, 0xFC, 0x00, 0x1B, 0x33, 0x00, 0x00}, {}},
    {"Keys1To10Key33Key13HeldWithKey24", R::Keys1To10, Keyboard::Absent,
     {0x1B, 0x24, 0x01, 0x1B, 0x33, 0x10, 0x00, 0x1B, 0x24, 0x00, 0x1B, 0x33, 0x00, 0x00}, {{0x80000001, 0}}},
    // Routing keys.
    {"RoutingBitmapCell3", R::Keys1To16, Keyboard::TakesNothing, {0x1B, 0x22, 0x04, 0x1B, 0x22, 0x00}, {{0x80000081, 3}}},
    {"RoutingBitmapCell9", R::Keys1To16, Keyboard::TakesNothing, {0x1B, 0x22, 0x00, 0x01, 0x1B, 0x22, 0x00, 0x00}, {{0x80000081, 9}}},
    {"RoutingBitmapLastCell", R::Keys1To16, Keyboard::TakesNothing, Cat({Bitmap22(87), Bitmap22(-1)}), {{0x80000081, 88}}},
    {"RoutingBitmap20NotAKey", R::Keys1To16, Keyboard::TakesNothing, {0x1B, 0x20, 0x04, 0x1B, 0x20, 0x00}, {}},
    {"RoutingWithKey5Held", R::Keys1To16, Keyboard::TakesNothing,
     {0x1B, 0x24, 0x10, 0x1B, 0x22, 0x02, 0x1B, 0x22, 0x00, 0x1B, 0x24, 0x00}, {{0x80000581, 2}}},
    {"Message27Cell5", R::Keys1To16, Keyboard::TakesNothing, {0x1B, 0x27, 0x05, 0x1B, 0x27, 0x00}, {{0x80000081, 5}}},
    {"Message27TwoCellsOneChord", R::Keys1To16, Keyboard::TakesNothing, {0x1B, 0x27, 0x05, 0x1B, 0x27, 0x07, 0x1B, 0x27, 0x00},
     {{0x80008181, 7}}},
    {"Message27ZeroReleasesBitmapKeysToo", R::Keys1To16, Keyboard::TakesNothing, {0x1B, 0x22, 0x04, 0x1B, 0x27, 0x00},
     {{0x80000081, 3}}},
    {"Message27ZeroLeavesOtherKeys", R::Keys1To16, Keyboard::TakesNothing,
     {0x1B, 0x24, 0x01, 0x1B, 0x27, 0x02, 0x1B, 0x27, 0x00, 0x1B, 0x24, 0x00}, {{0x80000181, 2}}},
    // A byte past the routing range (100) is ignored: 0x27 with 0 would never release its key
    // (129 + 100 and up, or wrapped past 255 onto an ordinary key), so it would join every
    // later chord.
    {"Message27LastRoutingCell", R::Keys1To16, Keyboard::TakesNothing, {0x1B, 0x27, 0x64, 0x1B, 0x27, 0x00},
     {{0x80000081, 100}}},
    {"Message27PastRoutingRangeIgnored", R::Keys1To16, Keyboard::TakesNothing,
     {0x1B, 0x27, 0x65, 0x1B, 0x27, 0x00, 0x1B, 0x24, 0x01, 0x1B, 0x24, 0x00}, {{0x80000001, 0}}},
    {"Message27WouldWrapIgnored", R::Keys1To16, Keyboard::TakesNothing,
     {0x1B, 0x27, 0xC8, 0x1B, 0x27, 0x00, 0x1B, 0x24, 0x01, 0x1B, 0x24, 0x00}, {{0x80000001, 0}}},
};
// The rows also pin the numbering: key 1 of 0x2B and 0x33 is 31, key 1 of 0x28 is 41, and the
// first three keys of 0x34 are 61, 63 and 62. Most 0x34 rows open with a 00 frame because the
// parser starts that field with all bits set, so a bit set in the very first frame is no change
// and presses nothing.
INSTANTIATE_TEST_SUITE_P(Frames, KeyCases, ::testing::ValuesIn(kKeyCases), CaseName);

TEST_F(KeyPathTest, LogLinesForPressAndRelease)
{
    LogMode = 1;
    KeyDevice device(driver, nullptr, R::Keys1To16);
    // Bit 0 of the routing bitmap is key 129. The release of key 1 also completes a chord, but
    // KeyLogLines drops the result line that goes with it.
    device.Feed({0x1B, 0x24, 0x01, 0x1B, 0x24, 0x00, 0x1B, 0x22, 0x01});
    EXPECT_EQ(KeyLogLines(), (std::vector<std::string>{"JFW Key 1 pressed\r\n", "JFW Key 1 released\r\n", "JFW Key 129 pressed\r\n"}));
}

TEST_F(KeyPathTest, LogLinesEvenWhenTheKeyTableDoesNotChange)
{
    LogMode = 1;
    KeyDevice device(driver, nullptr, R::Keys1To16);
    // The parser remembers 00 for 0x28 at the start and reports a set bit as released, so FF
    // releases keys 41 to 48 though none was held. Each release is logged, but with no chord begun
    // the host gets no call.
    device.Feed({0x1B, 0x28, 0xFF});
    std::vector<std::string> expected;
    for (int k = 41; k <= 48; ++k) expected.push_back("JFW Key " + std::to_string(k) + " released\r\n");
    EXPECT_EQ(KeyLogLines(), expected);
    EXPECT_TRUE(HostCalls().empty());
}

TEST_F(KeyPathTest, NoLogLinesForIgnoredTakenOrSingleRoutingKeys)
{
    LogMode = 1;
    StandInKeyboard keyboard({1});
    KeyDevice device(driver, &keyboard, R::Keys1To10);
    // As a first 0x34 frame, 1F differs from the remembered FF in the top three bits, so keys 1 to
    // 5 have no event at all.
    device.Feed({0x1B, 0x34, 0x1F,                        // keys 6 to 8 of 0x34
                 0x1B, 0x2C, 0x04, 0x00,                // key 11 of 0x2C
                 0x1B, 0x33, 0x04, 0x00,                // key 11 of 0x33, this model takes 1 to 10
                 0x1B, 0x2B, 0x01, 0x1B, 0x2B, 0x00,    // taken by the keyboard
                 0x1B, 0x27, 0x03, 0x1B, 0x27, 0x00});  // 0x27 never logs
    EXPECT_EQ(KeyLogLines(), std::vector<std::string>{});
    // The silent log does not mean a lost key: cell 3 still reaches the host when the 0 releases
    // it.
    EXPECT_EQ(HostCalls(), (std::vector<HostCall>{{0x80000081, 3}}));
}

// The braille keyboard's dot and space keys (0x2B, 0x33 indexes 1 to 12) reach the screen
// reader when no key definitions take them: their numbers stay out of the log lines, as their
// bytes stay out of the byte log, unless the byte log logs every byte.
TEST_F(KeyPathTest, BrailleInputKeysLeftOutOfTheLogLines)
{
    // A byteLog of 0 is off, 1 masks and 2 logs every byte. The lines are in order: a result line
    // follows the first release of its chord, ahead of the later releases. Results are in hex, so
    // keys 1 and 31 read "11f" in full and "1--" when 31 is masked.
    struct Row {
        const char* what;
        InputKeyRange range;
        int byteLog;
        Bytes frames;
        std::vector<std::string> lines;
    } rows[] = {
        {"dot key 1 with a display key, byte log off", R::Keys1To10, 0,
         {0x1B, 0x2B, 0x01, 0x1B, 0x24, 0x01, 0x1B, 0x2B, 0x00, 0x1B, 0x24, 0x00},
         {"JFW Key -- pressed\r\n", "JFW Key 1 pressed\r\n", "JFW Key -- released\r\n",
          "JFWKEYFUNC Result: 1-- Routing: 0\r\n", "JFW Key 1 released\r\n"}},
        {"three dot keys of 0x33, masked byte log", R::Keys1To10, 1, {0x1B, 0x33, 0x00, 0x0B, 0x1B, 0x33, 0x00, 0x00},
         {"JFW Key -- pressed\r\n", "JFW Key -- pressed\r\n", "JFW Key -- pressed\r\n", "JFW Key -- released\r\n",
          "JFWKEYFUNC Result: ------ Routing: 0\r\n", "JFW Key -- released\r\n", "JFW Key -- released\r\n"}},
        {"space key 11 has no code but is left out", R::Keys1To16, 1, {0x1B, 0x33, 0x04, 0x00, 0x1B, 0x33, 0x00, 0x00},
         {"JFW Key -- pressed\r\n", "JFW Key -- released\r\n"}},
        {"0x33 key 13 is the display's key 41", R::Keys1To16, 1, {0x1B, 0x33, 0x10, 0x00, 0x1B, 0x33, 0x00, 0x00},
         {"JFW Key 41 pressed\r\n", "JFW Key 41 released\r\n", "JFWKEYFUNC Result: 29 Routing: 0\r\n"}},
        {"with every byte logged, the numbers too", R::Keys1To10, 2,
         {0x1B, 0x2B, 0x01, 0x1B, 0x24, 0x01, 0x1B, 0x2B, 0x00, 0x1B, 0x24, 0x00},
         {"JFW Key 31 pressed\r\n", "JFW Key 1 pressed\r\n", "JFW Key 31 released\r\n",
          "JFWKEYFUNC Result: 11f Routing: 0\r\n", "JFW Key 1 released\r\n"}},
    };
    LogMode = 1;
    for (const Row& row : rows) {
        ByteLogMode = row.byteLog;
        DriverLogCapture::Messages().clear();
        // A driver of its own for each row, so that a key held in one row cannot join a chord in
        // the next.
        KeyDriver rowDriver;
        KeyDevice device(rowDriver, nullptr, row.range);
        device.Feed(row.frames);
        std::vector<std::string> lines;
        // This shorter prefix takes in the result lines as well, so their place among the key
        // lines is checked.
        for (const std::string& m : DriverLogCapture::Messages())
            if (m.rfind("JFW", 0) == 0) lines.push_back(m);
        EXPECT_EQ(lines, row.lines) << row.what;
    }
    // SetUp and TearDown look after LogMode but not ByteLogMode, so it is put back here. EXPECT_EQ
    // does not leave the function, so a failed row still gets this far.
    ByteLogMode = 0;
}

TEST_F(KeyPathTest, NoLogLinesWhenLoggingIsOff)
{
    KeyDevice device(driver, nullptr, R::Keys1To16);
    device.Feed({0x1B, 0x24, 0x01, 0x1B, 0x24, 0x00});
    // Looks at the whole capture and not at KeyLogLines, so a result line would fail it too.
    EXPECT_TRUE(DriverLogCapture::Messages().empty());
    EXPECT_EQ(HostCalls().size(), 1u);
}

TEST_F(KeyPathTest, KeyboardOfferedEveryInputKeyWithReleasedFlag)
{
    StandInKeyboard keyboard;
    KeyDevice device(driver, &keyboard, R::Keys1To10);
    device.Feed({0x1B, 0x2B, 0x05, 0x1B, 0x2B, 0x00, 0x1B, 0x33, 0x04, 0x00});
    // Each pair is a key and its flag, 0 for pressed and 1 for released; 0x05 is keys 1 and 3. Key
    // 11 is offered although this range gives it no number in the key table.
    EXPECT_EQ(keyboard.offers, (std::vector<std::pair<int, int>>{{1, 0}, {3, 0}, {1, 1}, {3, 1}, {11, 0}}));
}

TEST_F(KeyPathTest, KeyboardNotOfferedOtherKeys)
{
    // The frames use these same small key numbers within their own messages, so it is the message,
    // not the number, that decides whether a key is offered.
    StandInKeyboard keyboard({1, 2, 3});
    KeyDevice device(driver, &keyboard, R::Keys1To16);
    device.Feed({0x1B, 0x24, 0x01, 0x1B, 0x28, 0x01, 0x1B, 0x34, 0x01, 0x1B, 0x2C, 0x00, 0x01, 0x1B, 0x22, 0x01});
    EXPECT_TRUE(keyboard.offers.empty());
}

// The handlers take what a caller other than the parser might pass; nothing outside a
// table may reach the key table, least of all by wrapping into another key's index.
TEST_F(KeyPathTest, IndexesOutsideTablesIgnored)
{
    StandInKeyboard keyboard;
    SornKeyTranslator keys(driver, &keyboard, R::Keys1To10);
    for (int16_t index : {int16_t(-1), int16_t(-32768), int16_t(0x7FFF)}) {
        keys.OnKey24(index, 0);
        keys.OnKey28(index, 0);
        keys.OnKey34(index, 0);
        keys.OnKey2B(index, 0);
        keys.OnKey22(index, 1);
    }
    // From here on come indexes just past a table: 0x24 ends at key 8, 0x28 at 10, 0x34 at 5, and
    // 0x2B at 10 for this range.
    keys.OnKey24(9, 0);
    keys.OnKey28(11, 0);
    keys.OnKey34(6, 0);
    keys.OnKey2B(11, 0);
    keys.OnKey2B(256, 0);  // would be key 0 as a byte
    // Index 0 is key 129, so 127 gives 256, one more than a byte can hold.
    keys.OnKey22(127, 1);  // would be key-table index 0 as a byte
    for (int k = 0; k < CBrailleDriver::kKeyCount; ++k) EXPECT_FALSE(driver.IsKeyPressed(k)) << k;
    // Key 11 does exist on the keyboard, so it is offered even without a number here; 256 and the
    // indexes in the loop are stopped before the offer.
    EXPECT_EQ(keyboard.offers, (std::vector<std::pair<int, int>>{{11, 0}}));
}

TEST_F(KeyPathTest, RoutingPressedFlagOtherThanOneReleases)
{
    SornKeyTranslator keys(driver, nullptr, R::Keys1To16);
    keys.OnKey22(0, 1);
    // For routing keys 1 means pressed, the reverse of the other handlers, where 0 does. The 2
    // therefore ends the press, and the host gets cell 1 for index 0.
    keys.OnKey22(0, 2);
    EXPECT_FALSE(driver.IsKeyPressed(129));
    EXPECT_EQ(HostCalls(), (std::vector<HostCall>{{0x80000081, 1}}));
}

TEST_F(KeyPathTest, AnyNonzeroFlagReleases)
{
    SornKeyTranslator keys(driver, nullptr, R::Keys1To16);
    keys.OnKey24(3, 0);
    // The low byte of 0x100 is zero: cut down to a byte, the flag would read as a second press and
    // the host would get no call.
    keys.OnKey24(3, 0x100);
    EXPECT_EQ(HostCalls(), (std::vector<HostCall>{{0x80000003, 0}}));
}

}  // namespace
