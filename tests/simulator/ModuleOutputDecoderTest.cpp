// The modular display's side: decoding the driver's module blocks, and the display's
// answers and blocks through a real line.
#include "DisplaySimulator.h"
#include "DriverPort.h"
#include "ModuleOutputDecoder.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace displaysim;

namespace {

// Puts kind, wire bytes and unescaped payload in one string, so a single comparison covers them
// all and a mismatch is readable. Type and serial appear for acknowledgements and cells; for other
// kinds the module part stays empty.
std::string Describe(const DecodedFrame& f)
{
    char module[16] = "";
    if (f.kind == FrameKind::ModuleAck || f.kind == FrameKind::ModuleCells)
        std::snprintf(module, sizeof module, " %04X/%04X", f.moduleType, f.moduleSerial);
    return std::string(FrameKindName(f.kind)) + module + ":" + HexBytes(f.wire) + "|" + HexBytes(f.payload);
}

// Feeds without a final Flush, so a block still open at the end of the input would be missing from
// the result.
std::vector<std::string> Decode(const std::string& hex)
{
    ModuleOutputDecoder decoder;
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

// The length byte counts what follows it before escapes are doubled: 0B is 11, made of two type
// bytes, two serial bytes, three more ending in the cell count 04, and four cells. With 0A just
// three cells fit a count of 04, so that block is unknown. Type and serial come low byte first: 90
// 41 is 4190.
const DecodeCase kDecodeCases[] = {
    {"query", "1B 50 05 00 00 00 00 04", {"module query:1B 50 05 00 00 00 00 04|00 00 00 00 04"}},
    {"acknowledgement", "1B 50 05 80 41 34 12 01",
     {"module acknowledgement 4180/1234:1B 50 05 80 41 34 12 01|80 41 34 12 01"}},
    {"cells of the status module", "1B 51 0B 90 41 02 00 00 00 04 01 02 03 04",
     {"module cells 4190/0002:1B 51 0B 90 41 02 00 00 00 04 01 02 03 04|01 02 03 04"}},
    {"escapes doubled in serial and cells", "1B 51 0B 90 41 1B 1B 00 00 00 04 1B 1B 00 00 1B 1B",
     {"module cells 4190/001B:1B 51 0B 90 41 1B 1B 00 00 00 04 1B 1B 00 00 1B 1B|1B 00 00 1B"}},
    {"cell count that does not match the length", "1B 51 0A 90 41 02 00 00 00 04 01 02 03",
     {"unknown:1B 51 0A 90 41 02 00 00 00 04 01 02 03|90 41 02 00 00 00 04 01 02 03"}},
    {"unknown command", "1B 50 05 80 41 34 12 07", {"unknown:1B 50 05 80 41 34 12 07|80 41 34 12 07"}},
    {"a block cut short by the next", "1B 51 0B 90 41 1B 50 05 00 00 00 00 04",
     {"incomplete:1B 51 0B 90 41|90 41", "module query:1B 50 05 00 00 00 00 04|00 00 00 00 04"}},
    {"stray byte and unknown identifier", "07 1B 01", {"unknown:07|", "unknown:1B 01|"}},
};

class ModuleDecodeTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(ModuleDecodeTest, Frames) { EXPECT_EQ(Decode(GetParam().input), GetParam().frames); }

INSTANTIATE_TEST_SUITE_P(Blocks, ModuleDecodeTest, ::testing::ValuesIn(kDecodeCases),
                         [](const ::testing::TestParamInfo<DecodeCase>& info) {
                             // GoogleTest parameter names may hold only letters, digits and
                             // underscores, and must be unique within the suite.
                             std::string name;
                             for (const char* c = info.param.name; *c; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

class ModularDisplayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test processes running side by side from sharing one link path.
        link = (std::filesystem::temp_directory_path() / ("modular-" + std::to_string(getpid()))).string();
    }
    std::string link;
};

TEST_F(ModularDisplayTest, AnswersTheQueryTakesAcknowledgementsAndShowsCellsPerModule)
{
    DisplaySimulator display(DisplayConfig::ForModel("slo64drv", link));
    DriverPort port(link);
    ASSERT_TRUE(port.IsOpen());
    ASSERT_TRUE(port.Write(Bytes("1B 50 05 00 00 00 00 04")));
    // Braille module, status module and key module, each announced with event 1.
    EXPECT_EQ(HexBytes(port.Read(3 * 12)), "1B 50 09 81 41 01 01 00 00 00 00 01 1B 50 09 90 41 01 02 00 00 00 00 01 "
                                           "1B 50 09 92 41 01 03 00 00 00 00 01");
    ASSERT_TRUE(port.Write(Bytes("1B 50 05 90 41 01 02 01")));
    ASSERT_TRUE(port.Write(Bytes("1B 51 0B 90 41 01 02 00 00 04 0A 0B 0C 0D")));
    // The 64 text cells come first and the status module's four follow at index 64; the text cells
    // stay 0 because no block was written for their module.
    std::vector<uint8_t> expected(68, 0);
    std::copy_n(std::vector<uint8_t>{0x0A, 0x0B, 0x0C, 0x0D}.begin(), 4, expected.begin() + 64);
    ASSERT_TRUE(display.WaitForCells(expected));
    const std::vector<DisplayModule> modules = display.Modules();
    // Acknowledgement is kept per module: the one for 4190 must not mark the braille module.
    EXPECT_FALSE(modules[0].acknowledged);
    EXPECT_TRUE(modules[1].acknowledged);
    EXPECT_EQ(modules[1].shown, (std::vector<uint8_t>{0x0A, 0x0B, 0x0C, 0x0D}));
}

TEST_F(ModularDisplayTest, SendsModulesLeavingArrivingAndTheirKeys)
{
    DisplaySimulator display(DisplayConfig::ForModel("slo80drv", link));
    DriverPort port(link);
    // No query went out before this: the display reports the change by itself, with a last byte of
    // 00 for leaving and 01 for arriving.
    ASSERT_TRUE(display.SetModulePresent(0x4191, false));
    EXPECT_EQ(HexBytes(port.Read(12)), "1B 50 09 91 41 01 03 00 00 00 00 00");
    ASSERT_TRUE(display.SetModulePresent(0x4191, true));
    EXPECT_EQ(HexBytes(port.Read(12)), "1B 50 09 91 41 01 03 00 00 00 00 01");
    // One call sends the press and the release, 25 bytes each. Cell 80 is the top bit of the tenth
    // bitmap byte, hence the final 80.
    ASSERT_TRUE(display.ModuleRoute(80));
    EXPECT_EQ(HexBytes(port.Read(2 * 25)), "1B 51 16 80 41 01 01 08 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 80 "
                                           "1B 51 16 80 41 01 01 08 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00");
    ASSERT_TRUE(display.ModuleSteps(3, -1));
    EXPECT_EQ(HexBytes(port.Read(25)), "1B 51 16 80 41 01 01 01 00 00 00 00 FF 00 00 00 00 00 00 00 00 00 00 00 00");
    // Length 07 counts the single 1B, although its doubling makes the block 11 bytes on the wire.
    ASSERT_TRUE(display.SendModuleData(0x4190, {0x02, 0x00, 0x1B}));
    EXPECT_EQ(HexBytes(port.Read(11)), "1B 51 07 90 41 01 02 02 00 1B 1B");
    EXPECT_THROW(display.SendModuleData(0x4181, {0x00}), std::invalid_argument);
    EXPECT_THROW(display.ModuleRoute(81), std::out_of_range);
}

} // namespace
