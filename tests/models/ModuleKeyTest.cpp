// Data blocks of the modules to the host's key callback: module protocol, key handlers
// and the driver's key table together.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "DriverLog.h"
#include "ModuleTestDevice.h"

// Feeds hand-built protocol blocks to a ModuleTestDevice and compares the key calls that reach the
// host through its ModuleKeyDriver. The helpers build the blocks, a table row strings them
// together in order of time, and HostKeys() gathers the calls. HostKeys(), the captured log
// messages and LogMode outlive a single test, so the fixture resets them. One table starts with
// the module announced; the other has the announcement among its own blocks, to see what earlier
// blocks leave behind.
void PrintTo(const HostKey& k, std::ostream* os)
{
    char text[48];
    std::snprintf(text, sizeof text, "{0x%08X, %u}", k.code, k.routing);
    *os << text;
}

namespace {

using Bytes = std::vector<unsigned char>;

// One serial serves the modules of all types here, so only the type tells two modules apart.
constexpr uint16_t kSerial = 0x1234;

// A data block of a module with the given block contents (after type and serial).
Bytes Data(uint16_t type, Bytes block)
{
    // The length byte counts the two bytes of type and two of serial as well: 3 bytes of contents
    // give 0x07. Numbers go low byte first. A 0x1B is not doubled here, so rows must keep that
    // value out of their contents.
    Bytes b = {0x1B, 0x51, static_cast<unsigned char>(block.size() + 4), static_cast<unsigned char>(type),
               static_cast<unsigned char>(type >> 8), kSerial & 0xFF, kSerial >> 8};
    b.insert(b.end(), block.begin(), block.end());
    return b;
}

Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// Data blocks of each type with one group set; all other bytes 0.
Bytes B4180(unsigned char flags, int offset, unsigned char value)
{
    // Of the 18 bytes the routing bitmap takes the last ten, from offset 8: bit 0x80 at offset 17
    // is key (17 - 8) * 8 + 8 = 80. An offset must lie in 1 to 17, as 0 would overwrite the flags
    // and nothing checks the end.
    Bytes d(18, 0);
    d[0] = flags;
    d[static_cast<size_t>(offset)] = value;
    return Data(0x4180, d);
}
Bytes B4181(unsigned char flags, int offset, unsigned char value)
{
    // Here the bitmap starts at offset 7, so bit 0x80 at offset 14 is key 64.
    Bytes d(15, 0);
    d[0] = flags;
    d[static_cast<size_t>(offset)] = value;
    return Data(0x4181, d);
}
// The length is left to the row, so that one can send a block of the wrong size, such as 4 bytes
// for 0x4190, whose blocks have 3.
Bytes Block(uint16_t type, int length, unsigned char flags, int offset, unsigned char value)
{
    Bytes d(static_cast<size_t>(length), 0);
    d[0] = flags;
    d[static_cast<size_t>(offset)] = value;
    return Data(type, d);
}

Bytes Removal(uint16_t type)
{
    // The same block as Arrival() but for the last byte, 0 for gone and 1 for present.
    return {0x1B, 0x50, 0x09, static_cast<unsigned char>(type), static_cast<unsigned char>(type >> 8),
            kSerial & 0xFF, kSerial >> 8, 0, 0, 0, 0, 0};
}

HostKey Key(uint32_t code, uint32_t routing = 0) { return {0x80000000u | code, routing}; }

struct KeyCase {
    const char* name;
    // Only ReachesTheHost reads this; it announces the module ahead of the blocks.
    uint16_t module;
    Bytes blocks;
    std::vector<HostKey> expected;
};

// gtest finds this by the argument's type and prints the name in place of raw bytes.
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

// In the braille modules flag 0x01 makes the steps count and 0x08 the routing keys. Steps are
// signed: 0x02 is two calls forward, 0xFF one back. Counters lie three codes apart, so offset 2
// gives 31, offset 3 gives 34 and offset 5 gives 40, and a step back is one code higher. Keys held
// together make one call with a byte for each: 61 and 68 give 0x3D44. That call comes when they
// are let go, so a press needs a release or a removal behind it.
const KeyCase kKeyCases[] = {
    {"routing key 1 of the 80-cell module", 0x4180, Cat({B4180(0x08, 8, 0x01), B4180(0x08, 8, 0x00)}), {Key(0x81, 1)}},
    {"routing key 80", 0x4180, Cat({B4180(0x08, 17, 0x80), B4180(0x08, 17, 0x00)}), {Key(0x81, 80)}},
    {"routing key 64 of the 64-cell module", 0x4181, Cat({B4181(0x08, 14, 0x80), B4181(0x08, 14, 0)}), {Key(0x81, 64)}},
    {"routing bitmap ignored without its flag", 0x4180, Cat({B4180(0x07, 8, 0x01), B4180(0x08, 8, 0x00)}), {}},
    {"two steps forward of counter 1: each one a key", 0x4180, B4180(0x01, 3, 0x02), {Key(34), Key(34)}},
    {"one step back of counter 1", 0x4180, B4180(0x01, 3, 0xFF), {Key(35)}},
    {"counter 3 of the 80-cell module", 0x4180, B4180(0x01, 5, 0x01), {Key(40)}},
    {"steps are counts, not states: the same block twice", 0x4181,
     Cat({B4181(0x01, 2, 0x01), B4181(0x01, 2, 0x01)}), {Key(31), Key(31)}},
    {"key byte A, bit 0 and bit 3", 0x4180, Cat({B4180(0x02, 6, 0x09), B4180(0x02, 6, 0x00)}), {Key(0x212A)}},
    {"key byte A, bits 4 to 7 have no keys", 0x4180, Cat({B4180(0x02, 6, 0xF0), B4180(0x02, 6, 0x00)}), {}},
    {"key byte B of the 64-cell module", 0x4181, Cat({B4181(0x04, 6, 0x04), B4181(0x04, 6, 0x00)}), {Key(3)}},
    {"status module key 8", 0x4190, Cat({Block(0x4190, 3, 0x02, 2, 0x80), Block(0x4190, 3, 0x02, 2, 0x00)}),
     {Key(68)}},
    {"status module block without its key flag is ignored", 0x4190,
     Cat({Block(0x4190, 3, 0x00, 2, 0x80), Block(0x4190, 3, 0x02, 2, 0x80), Block(0x4190, 3, 0x02, 2, 0x00)}),
     {Key(68)}},
    {"12-cell module: bit 7 clear is pressed", 0x4191,
     Cat({Data(0x4191, {2, 0, 0, 0x80, 0, 0}), Data(0x4191, {2, 0, 0, 0x00, 0, 0}), Data(0x4191, {2, 0, 0, 0x80, 0, 0})}),
     {Key(45)}},
    {"12-cell module: bit 7 already clear in the first block is a press", 0x4191,
     Cat({Data(0x4191, {2, 0, 0, 0x00, 0, 0}), Data(0x4191, {2, 0, 0, 0x80, 0, 0})}), {Key(45)}},
    {"key module 4192: bit 7 already clear in the first block is a press", 0x4192,
     Cat({Data(0x4192, {2, 0, 0, 0x00, 0, 0, 0, 0, 0, 0}), Data(0x4192, {2, 0, 0, 0x80, 0, 0, 0, 0, 0, 0})}),
     {Key(45)}},
    {"12-cell module: key byte bit 6", 0x4191,
     Cat({Data(0x4191, {2, 0, 0, 0xC0, 0, 0}), Data(0x4191, {2, 0, 0, 0x80, 0, 0})}), {Key(13)}},
    {"12-cell module: key word bit 15", 0x4191,
     Cat({Data(0x4191, {2, 0, 0, 0x80, 0, 0}), Data(0x4191, {2, 0, 0, 0x80, 0, 0x80}),
          Data(0x4191, {2, 0, 0, 0x80, 0, 0})}),
     {Key(26)}},
    {"12-cell module: key byte bit 4 and key word bit 0 share index 11", 0x4191,
     Cat({Data(0x4191, {2, 0, 0, 0x80, 0, 0}), Data(0x4191, {2, 0, 0, 0x80, 0x01, 0}),
          Data(0x4191, {2, 0, 0, 0x90, 0x01, 0}), Data(0x4191, {2, 0, 0, 0x80, 0, 0})}),
     {Key(11)}},
    {"12-cell module: a step back", 0x4191, Block(0x4191, 6, 0x01, 2, 0xFE), {Key(44), Key(44)}},
    {"key module 4192: key bit 0; value bytes give no keys", 0x4192,
     Cat({Data(0x4192, {2, 0, 0, 0x80, 0, 0, 0, 0, 0, 0}), Data(0x4192, {6, 0, 0, 0x81, 0, 0, 0, 0, 0, 0}),
          Data(0x4192, {6, 0, 0, 0x80, 0x80, 0, 0, 0, 0, 9})}),
     {Key(65)}},
    {"key module 4193: key byte B bits 0 to 4", 0x4193,
     Cat({Block(0x4193, 9, 0x02, 3, 0x1F), Block(0x4193, 9, 0x02, 3, 0x00)}), {Key(0x48494A4C)}},
    {"key module 4193: key byte A bit 0, key byte C bit 7", 0x4193,
     Cat({Block(0x4193, 9, 0x02, 2, 0x01), Block(0x4193, 9, 0x02, 4, 0x80), Block(0x4193, 9, 0x02, 4, 0x00)}),
     {Key(7), Key(72)}},
    {"a block of the wrong length changes nothing", 0x4190,
     Cat({Block(0x4190, 4, 0x02, 2, 0x01), Block(0x4190, 3, 0x02, 2, 0x01), Block(0x4190, 3, 0x02, 2, 0x00)}),
     {Key(61)}},
    {"a module pulled out lets go of its keys", 0x4190, Cat({Block(0x4190, 3, 0x02, 2, 0x81), Removal(0x4190)}),
     {Key(0x3D44)}},
    {"a 12-cell module pulled out lets go of bit 7 and its key word", 0x4191,
     Cat({Data(0x4191, {2, 0, 0, 0x80, 0, 0}), Data(0x4191, {2, 0, 0, 0x00, 0x00, 0x80}), Removal(0x4191)}),
     {Key(0x1A2D)}},
    {"a braille module pulled out lets go of its routing key", 0x4180,
     Cat({B4180(0x08, 9, 0x01), Removal(0x4180)}), {Key(0x81, 9)}},
    {"a lone escape in a release loses only that block", 0x4190,
     Cat({Block(0x4190, 3, 0x02, 2, 0x01), {0x1B, 0x51, 0x07, 0x90, 0x41}, Block(0x4190, 3, 0x02, 2, 0x00)}),
     {Key(61)}},
};

class ModuleKeyTest : public ::testing::TestWithParam<KeyCase> {
protected:
    void SetUp() override
    {
        HostKeys().clear();
        DriverLogCapture::Messages().clear();
        LogMode = 0;
    }
    // Put back to 0 here too, since KeyLogLines switches the log on and tests outside this fixture
    // do not pass through its SetUp.
    void TearDown() override { LogMode = 0; }
};

TEST_P(ModuleKeyTest, ReachesTheHost)
{
    ModuleKeyDriver driver;
    // Declared after the driver it is given, so it is destroyed first.
    ModuleTestDevice device(driver);
    const uint16_t type = GetParam().module;
    // The module must be known first: blocks that come before an announcement are treated
    // differently, as ModuleKeysBeforeArrival shows.
    device.Feed({0x1B, 0x50, 0x09, static_cast<unsigned char>(type), static_cast<unsigned char>(type >> 8),
                 kSerial & 0xFF, kSerial >> 8, 0, 0, 0, 0, 1});
    device.Feed(GetParam().blocks);
    EXPECT_EQ(HostKeys(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Modules, ModuleKeyTest, ::testing::ValuesIn(kKeyCases));

TEST_F(ModuleKeyTest, KeyLogLines)
{
    LogMode = 1;
    ModuleKeyDriver driver;
    ModuleTestDevice device(driver);
    device.Feed({0x1B, 0x50, 0x09, 0x80, 0x41, kSerial & 0xFF, kSerial >> 8, 0, 0, 0, 0, 1});
    // Throws away whatever the announcement logged, so that only the key lines are compared.
    DriverLogCapture::Messages().clear();
    device.Feed(Cat({B4180(0x08, 8, 0x02), B4180(0x08, 8, 0x00), B4180(0x01, 2, 0x01)}));
    // Bit 0x02 at offset 8 is routing key 2, logged as 128 + 2 = 130, while the host gets code 81
    // in hex and the number 2 beside it. The pressed lines are decimal and the result hexadecimal,
    // so 31 and 1f are the same key. The result follows the release.
    const std::vector<std::string> expected = {
        "JFW Key 130 pressed", "JFW Key 130 released", "JFWKEYFUNC Result: 81 Routing: 2\r\n",
        "JFW Key 31 pressed",  "JFW Key 31 released",  "JFWKEYFUNC Result: 1f Routing: 0\r\n"};
    EXPECT_EQ(DriverLogCapture::Messages(), expected);
}

Bytes Arrival(uint16_t type)
{
    return {0x1B, 0x50, 0x09, static_cast<unsigned char>(type), static_cast<unsigned char>(type >> 8),
            kSerial & 0xFF, kSerial >> 8, 0, 0, 0, 0, 1};
}

// Blocks of a module before and after its announcement: what its keys held when it arrived
// counts, what was pressed and let go before is not played late.
const KeyCase kBeforeArrivalCases[] = {
    {"a key held before the announcement is reported at its release", 0x4190,
     Cat({Block(0x4190, 3, 0x02, 2, 0x01), Arrival(0x4190), Block(0x4190, 3, 0x02, 2, 0x00)}), {Key(61)}},
    {"a key held before the announcement is in the chord", 0x4190,
     Cat({Block(0x4190, 3, 0x02, 2, 0x01), Arrival(0x4190), Block(0x4190, 3, 0x02, 2, 0x81),
          Block(0x4190, 3, 0x02, 2, 0x00)}),
     {Key(0x3D44)}},
    {"a key pressed and let go before the announcement is not played late", 0x4190,
     Cat({Block(0x4190, 3, 0x02, 2, 0x01), Block(0x4190, 3, 0x02, 2, 0x00), Arrival(0x4190)}), {}},
    {"the last state before the announcement counts", 0x4190,
     Cat({Block(0x4190, 3, 0x02, 2, 0x01), Block(0x4190, 3, 0x02, 2, 0x80), Arrival(0x4190),
          Block(0x4190, 3, 0x02, 2, 0x00)}),
     {Key(68)}},
    {"a block without the key flag leaves the keys as they were", 0x4190,
     Cat({Block(0x4190, 3, 0x02, 2, 0x01), Block(0x4190, 3, 0x00, 2, 0x00), Arrival(0x4190),
          Block(0x4190, 3, 0x02, 2, 0x00)}),
     {Key(61)}},
    {"a block of the wrong length before the announcement changes nothing", 0x4190,
     Cat({Block(0x4190, 4, 0x02, 2, 0x01), Arrival(0x4190), Block(0x4190, 3, 0x02, 2, 0x00)}), {}},
    {"steps before the announcement are not played late", 0x4180,
     Cat({B4180(0x01, 3, 0x02), Arrival(0x4180), B4180(0x01, 3, 0x01)}), {Key(34)}},
    {"12-cell module: bit 7 clear before the announcement is a key held", 0x4191,
     Cat({Data(0x4191, {2, 0, 0, 0x00, 0, 0}), Arrival(0x4191), Data(0x4191, {2, 0, 0, 0x80, 0, 0})}), {Key(45)}},
    {"a module pulled out before its announcement leaves nothing behind", 0x4190,
     Cat({Block(0x4190, 3, 0x02, 2, 0x01), Removal(0x4190), Arrival(0x4190), Block(0x4190, 3, 0x02, 2, 0x00)}),
     {}},
    {"another module's blocks stay its own", 0x4190,
     Cat({Block(0x4190, 3, 0x02, 2, 0x01), Arrival(0x4180), B4180(0x02, 6, 0x00), Arrival(0x4190),
          Block(0x4190, 3, 0x02, 2, 0x00)}),
     {Key(61)}},
};

// A class of its own, so that its test runs with its own table and not with kKeyCases too.
class ModuleKeysBeforeArrival : public ModuleKeyTest {};

TEST_P(ModuleKeysBeforeArrival, ReachTheHostAsTheyStoodAtTheArrival)
{
    ModuleKeyDriver driver;
    ModuleTestDevice device(driver);
    // The announcement is among these blocks, so nothing is fed ahead of them.
    device.Feed(GetParam().blocks);
    EXPECT_EQ(HostKeys(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Modules, ModuleKeysBeforeArrival, ::testing::ValuesIn(kBeforeArrivalCases));

TEST_F(ModuleKeyTest, AnOpeningForgetsWhatModulesNotYetAnnouncedSent)
{
    ModuleKeyDriver driver;
    ModuleTestDevice device(driver);
    // Pressed but not yet announced; without the InitProtocol() below, the release would bring
    // Key(61), as in the first row of kBeforeArrivalCases.
    device.Feed(Block(0x4190, 3, 0x02, 2, 0x01));
    device.InitProtocol();  // the port was opened again
    device.Feed(Cat({Arrival(0x4190), Block(0x4190, 3, 0x02, 2, 0x00)}));
    EXPECT_TRUE(HostKeys().empty());
}

} // namespace
