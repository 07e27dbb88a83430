// The byte log of a modular display: module query and answers, a cell block and a module key,
// each line the bytes that really went over the line; by default without the cells.
#include <cstdio>
#include <future>
#include <sstream>

#include "ByteLogLines.h"
#include "LogReplay.h"
#include "WineDriverFixture.h"

using namespace std::chrono_literals;

namespace {

class ModularByteLogTest : public WineDriverTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(ModularByteLogTest, LinesHoldEveryByteOnTheLineInOrder)
{
    for (int mode : {2, 1}) {
        auto& display = AttachDisplay(1, GetParam());
        SetLogMode(1, mode);
        StartHost(GetParam(), {"--timer", "20"});
        EXPECT_GT(Init(), 0u);
        EXPECT_TRUE(display.WaitForFrames(displaysim::FrameKind::ModuleAck, 1));
        EXPECT_EQ(ShowCell(0x07), "BrlDisplay 1");
        EXPECT_TRUE(display.WaitForFrames(displaysim::FrameKind::ModuleCells, 1));
        display.ModuleRoute(5);
        EXPECT_NE(NextKey(), "");
        EXPECT_EQ(BrlTerminate(), "BrlTerminate 0");
        host.Close();

        const std::string log = ReadLog();
        std::remove((folder + "/brldrv.log").c_str());
        LoggedBytes logged = ParseByteLog(log);
        ASSERT_TRUE(display.WaitForReceivedBytes(logged.sent.size()));
        std::size_t masked = 0;
        EXPECT_TRUE(SameUnmasked(logged.sent, logged.sentMasked, ReceivedBytes(display), masked)) << log;
        // Left out: the cells of each cell block, after its ten bytes of header.
        const std::size_t cells = CellBytes(display, displaysim::FrameKind::ModuleCells, 10);
        EXPECT_GT(cells, 0u);
        EXPECT_EQ(masked, mode == 1 ? cells : 0u) << log;
        // The display may have answered once more after the driver's last read.
        std::vector<uint8_t> answered = DisplaySentBytes(display);
        ASSERT_LE(logged.read.size(), answered.size()) << log;
        EXPECT_FALSE(logged.read.empty());
        answered.resize(logged.read.size());
        EXPECT_TRUE(SameUnmasked(logged.read, logged.readMasked, answered, masked)) << log;
        EXPECT_EQ(masked, 0u) << log;
    }
}

// A modular display's log replays too: the log's module answers stand in for the display's own.
TEST_P(ModularByteLogTest, ReplayingTheLogGivesTheSameKeys)
{
    std::string recorded;
    {
        auto& display = AttachDisplay(1, GetParam());
        SetLogMode(1, 1);
        StartHost(GetParam(), {"--timer", "20"});
        Init();
        ASSERT_TRUE(display.WaitForFrames(displaysim::FrameKind::ModuleAck, 1));
        ShowCell(0x07);
        ASSERT_TRUE(display.WaitForFrames(displaysim::FrameKind::ModuleCells, 1));
        display.ModuleRoute(5);
        recorded = NextKey();
        BrlTerminate();
        host.Close();
    }
    std::istringstream log(ReadLog());
    displaysim::LogReplay replay = displaysim::LogReplay::Read(log);
    std::remove((folder + "/brldrv.log").c_str());

    auto& display = AttachDisplay(1, GetParam());
    display.SetModuleAnswers(false);
    SetLogMode(0);
    displaysim::LogReplay::Waits waits;
    waits.maxPause = 100ms;
    auto played = std::async(std::launch::async, [&] { return replay.Play(display, waits); });
    StartHost(GetParam(), {"--timer", "20"});
    Init();
    ASSERT_TRUE(display.WaitForFrames(displaysim::FrameKind::ModuleAck, 1));
    ShowCell(0x07);
    EXPECT_EQ(NextKey(), recorded);
    BrlTerminate();
    displaysim::LogReplay::Result result = played.get();
    EXPECT_TRUE(result.same) << result.verdict << "\n" << log.str();
    EXPECT_GT(result.reads, 0u);
}

INSTANTIATE_TEST_SUITE_P(Modular, ModularByteLogTest, ::testing::Values("slo64drv"));

}
