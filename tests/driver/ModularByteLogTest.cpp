// The byte log of a modular display: module query and answers, a cell block and a module key,
// each line the bytes that really went over the line.
#include <fstream>
#include <sstream>

#include "ByteLog.h"
#include "WineDriverFixture.h"

namespace {

class ModularByteLogTest : public WineDriverTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(ModularByteLogTest, LinesHoldEveryByteOnTheLineInOrder)
{
    {
        std::ofstream ini(folder + "/jfw.ini", std::ios::binary);
        ini << "[BrailleDisplays]\r\nBrlDrvLogging=1\r\nBrlDrvByteLog=1\r\n";
    }
    auto& display = AttachDisplay(1, GetParam());
    StartHost(GetParam(), {"--timer", "20"});
    EXPECT_GT(Init(), 0u);
    EXPECT_TRUE(display.WaitForFrames(displaysim::FrameKind::ModuleAck, 1));
    EXPECT_EQ(ShowCell(0x07), "BrlDisplay 1");
    EXPECT_TRUE(display.WaitForFrames(displaysim::FrameKind::ModuleCells, 1));
    display.ModuleRoute(5);
    EXPECT_NE(NextKey(), "");
    EXPECT_EQ(BrlTerminate(), "BrlTerminate 0");
    host.Close();

    std::vector<uint8_t> sent, read;
    std::istringstream log(ReadLog());
    std::string line;
    while (std::getline(log, line)) {
        ByteLog::Entry entry;
        if (!ByteLog::ParseLine(line, entry)) continue;
        auto& all = entry.direction == ByteLog::Direction::Sent ? sent : read;
        all.insert(all.end(), entry.bytes.begin(), entry.bytes.end());
    }
    ASSERT_TRUE(display.WaitForReceivedBytes(sent.size()));
    std::vector<uint8_t> received;
    for (const auto& byte : display.ReceivedBytes()) received.push_back(byte.value);
    EXPECT_EQ(sent, received) << ReadLog();
    // The display may have answered once more after the driver's last read.
    std::vector<uint8_t> answered;
    for (const auto& frame : display.SentFrames())
        answered.insert(answered.end(), frame.bytes.begin(), frame.bytes.end());
    ASSERT_LE(read.size(), answered.size()) << ReadLog();
    EXPECT_FALSE(read.empty());
    EXPECT_TRUE(std::equal(read.begin(), read.end(), answered.begin())) << ReadLog();
}

INSTANTIATE_TEST_SUITE_P(Modular, ModularByteLogTest, ::testing::Values("slo64drv"));

}
