// The module protocol against bytes from the wire: what the driver logs, writes back and
// notices, in order; the module table; and how cells are routed to the modules.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DriverLog.h"
#include "ModuleTestDevice.h"

namespace {

using Bytes = std::vector<unsigned char>;
using Lines = std::vector<std::string>;

// Parts are laid end to end with nothing between them, so a part that ends inside a block runs
// straight into the next one. The cases use this to cut a block short and see what the following
// bytes do.
Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// Expected lines for several blocks, in the order of those blocks; the comparison covers the whole
// list, so order and repeats count.
Lines Join(std::initializer_list<Lines> parts)
{
    Lines all;
    for (const Lines& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// Module information from the display: type, serial, four bytes, event; a 1B doubled.
Bytes Info(uint16_t type, uint16_t serial, unsigned char event)
{
    // The length byte 09 counts payload bytes before doubling. Info(0x4180, 0x001B, 1) gives 13
    // bytes, 1B 50 09 80 41 1B 1B 00 00 00 00 00 01, yet still announces 9.
    Bytes block = {0x1B, 0x50, 0x09};
    // Type and serial go low byte first: 0x4180 becomes 80 41. The casts are required because a
    // braced list in a range-for must hold elements of one type, and event is an unsigned char.
    for (unsigned char b : {static_cast<unsigned char>(type), static_cast<unsigned char>(type >> 8),
                            static_cast<unsigned char>(serial), static_cast<unsigned char>(serial >> 8),
                            static_cast<unsigned char>(0), static_cast<unsigned char>(0),
                            static_cast<unsigned char>(0), static_cast<unsigned char>(0), event}) {
        block.push_back(b);
        if (b == 0x1B) block.push_back(b);
    }
    return block;
}

// The four lines one accepted arrival leaves behind. The serial is the text as logged, lower-case
// hex without leading zeros ("1" for 0x0001), while ack spells out every byte on the wire, low
// byte first and with any 1B doubled.
Lines Arrived(const char* type, const char* serial, const char* ack)
{
    return {std::string("Module Arrival ID ") + type + " SN " + serial,
            std::string("Module ID ") + type + " Serial " + serial + " sending ACK", std::string("write ") + ack,
            "changed"};
}

// Recognised only when the parser is idle and back in step.
const Bytes kProbe = {0x1B, 0x40, 0x07};
// What kProbe leaves in the capture: the driver's log line first, then the OnDeviceError event. A
// case ending in these lines shows that the bytes before the probe left no block open.
const Lines kProbeLines = {"PP: Device-Error 7 reported", "error 7"};

struct BlockCase {
    const char* name;
    Bytes input;
    Lines expected;
};

// googletest finds this by argument-dependent lookup and prints the case's name for a failing
// parameter instead of a raw dump of the struct.
void PrintTo(const BlockCase& c, std::ostream* os) { *os << c.name; }

// kProbe and kProbeLines must stay above this table, since all three are initialised at run time
// in the order they stand. Lengths count decoded bytes: 1B 51 1B 1B announces 0x1B = 27 bytes,
// hence the 27 zeros after it. A single 1B inside a block, followed by something other than 1B,
// drops that block and starts a new one, so in 1B 50 09 80 41 1B 50 09 90 41 ... only module 4190
// is acknowledged.
const BlockCase kBlockCases[] = {
    {"arrival is acknowledged", Info(0x4180, 0x1234, 1), Arrived("4180", "1234", "1B 50 05 80 41 34 12 01")},
    {"the same arrival again is acknowledged again, no second module",
     Cat({Info(0x4180, 0x1234, 1), Info(0x4180, 0x1234, 1), Info(0x4180, 0x1234, 0), Info(0x4180, 0x1234, 0)}),
     Join({Arrived("4180", "1234", "1B 50 05 80 41 34 12 01"), Arrived("4180", "1234", "1B 50 05 80 41 34 12 01"),
           {"Module ID 4180 Serial 1234 sending ACK", "write 1B 50 05 80 41 34 12 01", "changed", "changed"}})},
    {"removal of a module never announced: no acknowledgement", Info(0x4181, 0x0001, 0), {"changed"}},
    {"unknown module type: not acknowledged", Info(0x4200, 0x0001, 1), {"Module Arrival ID 4200 SN 1", "changed"}},
    {"an event other than 0 and 1 does nothing", Cat({Info(0x4190, 1, 2), kProbe}), kProbeLines},
    {"device error", {0x1B, 0x40, 0x05}, {"PP: Device-Error 5 reported", "error 5"}},
    {"unknown identifier, then idle again", Cat({{0x1B, 0x52}, kProbe}),
     Join({{"PeltoProDevice Unknown block ID 82"}, kProbeLines})},
    {"bytes outside a block are ignored", Cat({{0x00, 0x50, 0x41, 0xFF}, kProbe}), kProbeLines},
    {"bytes between two blocks do not make the last one count again",
     Cat({Info(0x4190, 1, 1), {0x00, 0x41, 0x07}, kProbe}), Join({Arrived("4190", "1", "1B 50 05 90 41 01 00 01"), kProbeLines})},
    {"a block starts only at an escape", Cat({{0x55, 0x40, 0x05}, kProbe}), kProbeLines},
    {"doubled escapes inside the payload, doubled in the acknowledgement",
     {0x1B, 0x50, 0x09, 0x91, 0x41, 0x1B, 0x1B, 0x1B, 0x1B, 0, 0, 0, 0, 1},
     Arrived("4191", "1b1b", "1B 50 05 91 41 1B 1B 1B 1B 01")},
    {"an escaped length byte", Cat({{0x1B, 0x51, 0x1B, 0x1B}, Bytes(27, 0), kProbe}), kProbeLines},
    {"a lone escape in a block loses that block, not the next one",
     Cat({{0x1B, 0x50, 0x09, 0x80, 0x41}, Info(0x4190, 0x0002, 1)}), Arrived("4190", "2", "1B 50 05 90 41 02 00 01")},
    {"a lone escape before an unknown identifier", Cat({{0x1B, 0x50, 0x09, 0x80, 0x1B, 0x07}, kProbe}),
     Join({{"PeltoProDevice Unknown block ID 7"}, kProbeLines})},
    {"a lone escape in the identifier's place", Cat({{0x1B, 0x1B, 0x40, 0x03}, kProbe}),
     Join({{"PP: Device-Error 3 reported", "error 3"}, kProbeLines})},
    {"length 0 still takes one payload byte", Cat({{0x1B, 0x50, 0x00, 0x1B, 0x1B}, kProbe}), kProbeLines},
    {"module information shorter than 9 bytes is ignored",
     Cat({{0x1B, 0x50, 0x05, 0x80, 0x41, 0x34, 0x12, 0x01}, kProbe}), kProbeLines},
    {"a short block after a long one reads nothing of it",
     Cat({Info(0x4190, 1, 1), {0x1B, 0x50, 0x04, 0x90, 0x41, 0x01, 0x00}, kProbe}),
     Join({Arrived("4190", "1", "1B 50 05 90 41 01 00 01"), kProbeLines})},
    {"module data shorter than 4 bytes is ignored", Cat({{0x1B, 0x51, 0x02, 0x80, 0x41}, kProbe}), kProbeLines},
    {"module data for a module not present is ignored",
     Cat({{0x1B, 0x51, 0x07, 0x90, 0x41, 0x01, 0x00, 0x02, 0x00, 0x01}, kProbe}), kProbeLines},
};

class ModuleBlockTest : public ::testing::TestWithParam<BlockCase> {
protected:
    // The captured messages and host keys are shared by all tests in the process, so leftovers of
    // an earlier test would break the exact comparison. LogMode 1 makes the driver's own log lines
    // appear among the writes and events.
    void SetUp() override
    {
        DriverLogCapture::Messages().clear();
        HostKeys().clear();
        LogMode = 1;
    }
    void TearDown() override { LogMode = 0; }
};

// Compares the complete list, so an extra acknowledgement or a missing event fails just as a wrong
// byte does.
TEST_P(ModuleBlockTest, LogsWritesAndEvents)
{
    ModuleKeyDriver driver;
    ModuleTestDevice device(driver);
    device.Feed(GetParam().input);
    EXPECT_EQ(DriverLogCapture::Messages(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Blocks, ModuleBlockTest, ::testing::ValuesIn(kBlockCases));

class ModuleTableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        DriverLogCapture::Messages().clear();
        LogMode = 0;
    }
    // Keeps the writes only, without their "write " prefix; events such as "changed" are dropped.
    // rfind with position 0 matches solely at the start of a line.
    Lines Writes() const
    {
        Lines writes;
        for (const std::string& m : DriverLogCapture::Messages())
            if (m.rfind("write ", 0) == 0) writes.push_back(m.substr(6));
        return writes;
    }
    // Clears the capture after the arrival, so the acknowledgement does not show up in a later
    // Writes(). It also discards whatever was captured before, so check earlier writes before
    // calling it again.
    void Announce(uint16_t type, uint16_t serial)
    {
        device.Feed(Info(type, serial, 1));
        DriverLogCapture::Messages().clear();
    }

    // Must stay above device: members are initialised in declaration order, and device is
    // constructed from driver.
    ModuleKeyDriver driver;
    ModuleTestDevice device{driver};
};

// Exactly one write is expected, the query: neither the cut-off block nor the probe may cause
// another. LogMode is 0 here, so the probe leaves just its event as the last message.
TEST_F(ModuleTableTest, InitProtocolSendsTheQueryAndStartsIdle)
{
    device.Feed({0x1B, 0x50, 0x09, 0x80});  // a block cut short by the reopen
    device.InitProtocol();
    device.Feed(kProbe);
    EXPECT_EQ(Writes(), Lines{"1B 50 05 00 00 00 00 04"});
    EXPECT_EQ(DriverLogCapture::Messages().back(), "error 7");
}

// With serials 1 to 16 in the table, the arrival of 17 is neither acknowledged nor stored.
TEST_F(ModuleTableTest, SixteenSlotsAndNoMore)
{
    for (uint16_t serial = 1; serial <= 16; ++serial) Announce(0x4192, serial);
    device.Feed(Info(0x4192, 17, 1));
    EXPECT_TRUE(Writes().empty());
    EXPECT_EQ(device.FindModule(0x4192, 17, 0), nullptr);
    // A removal frees a slot for the next arrival.
    Announce(0x4192, 3);
    device.Feed(Info(0x4192, 3, 0));
    device.Feed(Info(0x4192, 17, 1));
    // Slot() counts from 0 and serial 1 took slot 0, so serial 3 sat in slot 2. Finding 17 there
    // shows that the removal left a gap that was filled, with no other module moved.
    EXPECT_EQ(device.Slot(2)->Serial(), 17);
}

// With serial 0, the last argument of FindModule picks the n-th module of that type, counting from
// 1; with 0 as the last argument, the serial decides.
TEST_F(ModuleTableTest, InstancesNumberModulesOfOneTypeInTableOrder)
{
    Announce(0x4191, 0x0A);
    Announce(0x4190, 0x0B);
    Announce(0x4191, 0x0C);
    EXPECT_EQ(device.FindModule(0x4191, 0, 1)->Serial(), 0x0A);
    EXPECT_EQ(device.FindModule(0x4191, 0, 2)->Serial(), 0x0C);
    EXPECT_EQ(device.FindModule(0x4190, 0, 1)->Serial(), 0x0B);
    EXPECT_EQ(device.FindModule(0x4191, 0x0C, 0)->Serial(), 0x0C);
    EXPECT_EQ(device.FindModule(0x4191, 0x0D, 0), nullptr);
    // Instance numbers follow the modules now present: once 0A is gone, 0C moves from instance 2
    // to instance 1.
    device.Feed(Info(0x4191, 0x0A, 0));
    EXPECT_EQ(device.FindModule(0x4191, 0, 1)->Serial(), 0x0C);
    EXPECT_EQ(device.FindModule(0x4191, 0, 2), nullptr);
}

// Cells 40, 41, 42, ...: none of them an escape.
Bytes Counting(int n)
{
    // Holds for n up to 219; i = 219 would give 0x40 + 0xDB = 0x11B, cut to 1B. The longest line
    // used here is 124 cells, ending at BB.
    Bytes b;
    for (int i = 0; i < n; ++i) b.push_back(static_cast<unsigned char>(0x40 + i));
    return b;
}

std::string HexOf(const Bytes& b) { return Hex(b.data(), static_cast<int>(b.size())); }

// The slice is not escaped, so it matches a write only when it holds no 1B. first + count must not
// exceed the line's size.
std::string CellsOf(const Bytes& line, int first, int count)
{
    return HexOf(Bytes(line.begin() + first, line.begin() + first + count));
}

TEST_F(ModuleTableTest, TextLineGoesToBrailleStatusAndTwelveCellModules)
{
    Announce(0x4181, 0x0001);
    Announce(0x4190, 0x0002);
    Announce(0x4191, 0x0003);
    Announce(0x4191, 0x0004);  // a second 12-cell module gets nothing
    Bytes line = Counting(124);
    device.DistributeCells(line.data(), static_cast<int>(line.size()), 0, 0, 0);
    // Each module gets two writes, a header and then its cells. The header's length covers 7
    // header bytes plus the cells: 7 + 64 = 71 = 47, 7 + 4 = 0B, 7 + 12 = 13 in hex.
    EXPECT_EQ(Writes(), (Lines{"1B 51 47 81 41 01 00 00 00 40", CellsOf(line, 0, 64), "1B 51 0B 90 41 02 00 00 00 04",
                               CellsOf(line, 64, 4), "1B 51 13 91 41 03 00 00 00 0C", CellsOf(line, 68, 12)}));
}

// The 80-cell module is written first although it was announced second, and the 4-cell module
// continues at cell 80. The 1B in the serial and the one in cell 5 are doubled on the wire, but
// the length stays 7 + 80 = 87 = 57 hex.
TEST_F(ModuleTableTest, EightyCellModuleTakesTheFirstEightyCells)
{
    Announce(0x4190, 0x0002);
    Announce(0x4180, 0x001B);
    Bytes line = Counting(124);
    line[5] = 0x1B;
    device.DistributeCells(line.data(), static_cast<int>(line.size()), 0, 0, 0);
    Bytes escaped(line.begin(), line.begin() + 80);
    escaped.insert(escaped.begin() + 5, 0x1B);
    EXPECT_EQ(Writes(), (Lines{"1B 51 57 80 41 1B 1B 00 00 00 50", HexOf(escaped), "1B 51 0B 90 41 02 00 00 00 04",
                               CellsOf(line, 80, 4)}));
}

// A short update overwrites the leading cells and sends the module's full width again: 09 09 over
// 01 02 03 04 gives 09 09 03 04.
TEST_F(ModuleTableTest, CellsForOneModuleKeepTheRestOfItsCells)
{
    Announce(0x4190, 0x0002);
    Bytes four = {1, 2, 3, 4};
    device.DistributeCells(four.data(), 4, 0x4190, 0, 0);
    Bytes two = {9, 9};
    device.DistributeCells(two.data(), 2, 0x4190, 0, 0);
    device.DistributeCells(two.data(), 2, 0x4181, 0, 0);  // not present: nothing
    device.DistributeCells(two.data(), 2, 0x4192, 0, 0);  // no cells: nothing
    EXPECT_EQ(Writes(), (Lines{"1B 51 0B 90 41 02 00 00 00 04", "01 02 03 04", "1B 51 0B 90 41 02 00 00 00 04",
                               "09 09 03 04"}));
}

// The 64-cell module is filled up with zeros after the 10 given cells. Module 4190 would begin at
// cell 64, past the end of the line, so it gets no write at all.
TEST_F(ModuleTableTest, ShortLineReachesOnlyTheModulesItCovers)
{
    Announce(0x4181, 0x0001);
    Announce(0x4190, 0x0002);
    Bytes line = Counting(10);
    device.DistributeCells(line.data(), 10, 0, 0, 0);
    Bytes shown(64, 0);
    std::copy(line.begin(), line.end(), shown.begin());
    EXPECT_EQ(Writes(), (Lines{"1B 51 47 81 41 01 00 00 00 40", HexOf(shown)}));
}

// Two calls, one write: 127 bytes is the longest block that goes out. The filler 01 is no escape,
// so doubling plays no part in the limit.
TEST_F(ModuleTableTest, BlocksOf128BytesOrMoreAreNotSent)
{
    Bytes big(128, 0x01);
    device.SendBlock(big.data(), 128, 0);
    device.SendBlock(big.data(), 127, 0);
    ASSERT_EQ(Writes().size(), 1u);
}

} // namespace
