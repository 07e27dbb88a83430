// The byte log a support person switches on: every write to the display and every read from
// it appear in brldrv.log as the bytes that really went over the line, in order; by default
// without the cells shown and the braille input keys typed.
#include <filesystem>
#include <fstream>
#include <future>
#include <regex>
#include <sstream>
#include <thread>

#include "ByteLogLines.h"
#include "ByteLogRecorder.h"
#include "LogReplay.h"
#include "WineDriverFixture.h"

using namespace std::chrono_literals;

namespace {

class ByteLogExchangeTest : public WineDriverTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SetByteLog(int mode) { SetLogMode(1, mode); }
    // The stand-in's arguments: a polling driver needs BrlTimer for its keys.
    std::vector<std::string> HostArgs() const
    {
        return std::string(GetParam()) == "ska24drv" ? std::vector<std::string>{}
                                                     : std::vector<std::string>{"--timer", "20"};
    }
    // The log read for a replay, and gone from the folder.
    displaysim::LogReplay TakeLog()
    {
        std::istringstream log(ReadLog());
        std::filesystem::remove(folder + "/brldrv.log");
        return displaysim::LogReplay::Read(log);
    }
    // The replay played to a new display, whose keys come from the log only, and the driver
    // started against it.
    std::future<displaysim::LogReplay::Result> StartReplay(const displaysim::LogReplay& replay,
                                                           displaysim::LogReplay::Waits waits)
    {
        auto& display = AttachDisplay(1, GetParam());
        SetByteLog(0);
        auto played = std::async(std::launch::async, [&replay, &display, waits] { return replay.Play(display, waits); });
        StartHost(GetParam(), HostArgs());
        Init();
        return played;
    }
    // The driver started against the display, which shows the cell 07.
    void StartAndShow(displaysim::DisplaySimulator& display)
    {
        StartHost(GetParam(), HostArgs());
        EXPECT_GT(Init(), 0u);
        EXPECT_TRUE(display.WaitForStartupCommands());
        EXPECT_EQ(ShowCell(0x07), "BrlDisplay 1");
        EXPECT_TRUE(display.WaitForCellFrames(1));
    }
    // Start-up, one frame, one key, terminate; the log of it.
    std::string Exchange(displaysim::DisplaySimulator& display)
    {
        StartAndShow(display);
        display.PressKey(displaysim::KeyMessage::Msg24, 1);
        std::this_thread::sleep_for(50ms);
        display.ReleaseKey(displaysim::KeyMessage::Msg24, 1);
        EXPECT_NE(NextKey(), "");
        EXPECT_EQ(BrlTerminate(), "BrlTerminate 0");
        host.Close();
        return ReadLog();
    }
};

TEST_P(ByteLogExchangeTest, LinesHoldEveryByteOnTheLineInOrder)
{
    // 2: every byte; 1 (the default for support): the cells left out, nothing else.
    for (int mode : {2, 1}) {
        std::filesystem::remove(folder + "/brldrv.log");
        auto& display = AttachDisplay(1, GetParam());
        SetByteLog(mode);
        std::string log = Exchange(display);
        LoggedBytes logged = ParseByteLog(log);

        ASSERT_TRUE(display.WaitForReceivedBytes(logged.sent.size()));
        std::size_t masked = 0;
        EXPECT_TRUE(SameUnmasked(logged.sent, logged.sentMasked, ReceivedBytes(display), masked)) << log;
        const std::size_t cells = CellBytes(display, displaysim::FrameKind::Cells, 2);
        EXPECT_GT(cells, 0u);
        EXPECT_EQ(masked, mode == 1 ? cells : 0u) << log;
        EXPECT_TRUE(SameUnmasked(logged.read, logged.readMasked, DisplaySentBytes(display), masked)) << log;
        EXPECT_EQ(masked, 0u) << log; // the display's own keys stay

        // One write is one frame: start-up commands, the cell frame and the blank one each begin a line.
        for (const auto& line : logged.sentLines) EXPECT_EQ(line.at(0), 0x1B) << log;
        EXPECT_GE(logged.sentLines.size(), 4u) << log;
        EXPECT_TRUE(std::regex_search(log, std::regex(R"(\n\d\d:\d\d:\d\d:\d{1,3} T:\d+ read \d+: 1B 24 01)"))) << log;
    }
}

// The braille input keys type, into Windows through a braille keyboard or through the screen
// reader: their bytes and their numbers are left out on every model, the display's own keys stay.
TEST_P(ByteLogExchangeTest, BrailleInputKeysAreLeftOut)
{
    auto& display = AttachDisplay(1, GetParam());
    SetByteLog(1);
    StartHost(GetParam(), HostArgs());
    EXPECT_GT(Init(), 0u);
    ASSERT_TRUE(display.WaitForStartupCommands());
    using displaysim::KeyMessage;
    display.PressKey(KeyMessage::Msg2B, 2);
    display.PressKey(KeyMessage::Msg33, 3);
    display.ReleaseKey(KeyMessage::Msg2B, 2);
    display.ReleaseKey(KeyMessage::Msg33, 3);
    display.PressKey(KeyMessage::Msg24, 1);
    display.ReleaseKey(KeyMessage::Msg24, 1);
    // The display's own key comes last: once it is reported, every frame before it was read
    // (on a line at the port's speed they trickle in over several polls).
    std::string key;
    while (!(key = NextKey()).empty() && key != "JFWKEYFUNC 0x80000001 0") {
    }
    EXPECT_EQ(key, "JFWKEYFUNC 0x80000001 0");
    BrlTerminate();
    host.Close();
    const std::string log = ReadLog();
    LoggedBytes logged = ParseByteLog(log);
    std::string reads = ByteLog::FormatLine(ByteLog::Direction::Read, 0, logged.read.data(), logged.read.size(),
                                            logged.readMasked.data());
    reads = reads.substr(reads.find(':', 2) + 2);
    EXPECT_EQ(reads, "1B 2B -- 1B 33 -- -- 1B 2B -- 1B 33 -- -- 1B 24 01 1B 24 00") << log;
    // Without key definitions they reach the screen reader as keys 32 and 33.
    EXPECT_FALSE(std::regex_search(log, std::regex(R"(JFW Key 3\d |JFWKEYFUNC Result: [0-9a-f]*(20|21))"))) << log;
    EXPECT_TRUE(std::regex_search(log, std::regex(R"(JFW Key -- pressed)"))) << log;
    EXPECT_TRUE(std::regex_search(log, std::regex(R"(JFW Key 1 pressed)"))) << log;
}

// A log file that has grown to its limit gets no more byte lines, only one that says so.
TEST_P(ByteLogExchangeTest, StopsAtTheSizeLimit)
{
    const uint64_t before = ByteLogRecorder::kDefaultLimit - 200;
    std::ofstream(folder + "/brldrv.log").close();
    std::filesystem::resize_file(folder + "/brldrv.log", before); // room for a line or two
    auto& display = AttachDisplay(1, GetParam());
    SetByteLog(1);
    Exchange(display);
    std::string log = ReadLog().substr(before);
    std::size_t stop = log.find(" byte log stopped: ");
    ASSERT_NE(stop, std::string::npos) << log;
    EXPECT_EQ(log.find(" byte log stopped: ", stop + 1), std::string::npos) << log;
    EXPECT_EQ(ParseByteLog(log.substr(stop)).lines, 0u) << log;
    EXPECT_LE(before + ParseByteLog(log.substr(0, stop)).lines * 40, ByteLogRecorder::kDefaultLimit) << log;
    // The diagnostic log goes on: the key pressed after the stop is there.
    EXPECT_NE(log.find("JFW Key 1 pressed", stop), std::string::npos) << log;
}

// The log's messages without their times and without the byte lines.
std::vector<std::string> Messages(const std::string& log)
{
    static const std::regex time(R"(^\d\d:\d\d:\d\d:\d{1,3} )");
    static const std::regex tick(R"(T:\d+ )");
    std::vector<std::string> messages;
    std::istringstream in(log);
    std::string line;
    while (std::getline(in, line)) {
        ByteLog::Entry entry;
        if (ByteLog::ParseLine(line, entry)) continue;
        messages.push_back(std::regex_replace(std::regex_replace(line, time, ""), tick, "T: "));
    }
    return messages;
}

TEST_P(ByteLogExchangeTest, OffLeavesTheLogAsItWas)
{
    std::vector<std::string> withBytes, without;
    for (int on : {1, 0}) {
        std::filesystem::remove(folder + "/brldrv.log");
        auto& display = AttachDisplay(1, GetParam());
        SetByteLog(on);
        std::string log = Exchange(display);
        if (on) {
            EXPECT_GT(ParseByteLog(log).lines, 0u);
            withBytes = Messages(log);
        } else {
            EXPECT_EQ(ParseByteLog(log).lines, 0u) << log;
            EXPECT_FALSE(std::regex_search(log, std::regex(R"(T:\d+ (sent|read) )"))) << log;
            without = Messages(log);
        }
    }
    EXPECT_NE(without.size(), 0u);
    EXPECT_EQ(without, withBytes); // the same messages, only the byte lines added
}

TEST_P(ByteLogExchangeTest, ReplayingTheLogGivesTheSameKeyCallbacks)
{
    std::vector<std::string> recorded;
    {
        auto& display = AttachDisplay(1, GetParam());
        SetByteLog(1);
        StartAndShow(display);
        using displaysim::KeyMessage;
        display.PressKey(KeyMessage::Msg24, 1); // a chord of two keys
        display.PressKey(KeyMessage::Msg24, 2);
        display.ReleaseKey(KeyMessage::Msg24, 1);
        display.ReleaseKey(KeyMessage::Msg24, 2);
        recorded.push_back(NextKey());
        display.Route(5);
        recorded.push_back(NextKey());
        display.PressKey(KeyMessage::Msg24, 3);
        display.ReleaseKey(KeyMessage::Msg24, 3);
        recorded.push_back(NextKey());
        BrlTerminate();
        host.Close();
    }
    const displaysim::LogReplay replay = TakeLog();
    ASSERT_EQ(replay.Sessions().size(), 1u);
    ASSERT_GT(replay.Reads(), 0u);

    displaysim::LogReplay::Waits waits;
    waits.maxPause = 100ms;
    auto played = StartReplay(replay, waits);
    ShowCell(0x07);
    std::vector<std::string> replayed;
    for (std::size_t i = 0; i < recorded.size(); ++i) replayed.push_back(NextKey());
    BrlTerminate(); // its blank frame is the log's last line
    displaysim::LogReplay::Result result = played.get();
    for (const std::string& line : RemainingKeys()) replayed.push_back(line);
    EXPECT_EQ(replayed, recorded);
    EXPECT_TRUE(result.same) << result.verdict;
    EXPECT_EQ(result.reads, replay.Reads());
    EXPECT_EQ(result.failed, 0u);
}

// A driver that does not do what the log says is caught at its first different line.
TEST_P(ByteLogExchangeTest, ReplayNamesTheFirstDifference)
{
    {
        auto& display = AttachDisplay(1, GetParam());
        SetByteLog(2);
        StartAndShow(display);
        BrlTerminate();
        host.Close();
    }
    const displaysim::LogReplay replay = TakeLog();
    displaysim::LogReplay::Waits waits;
    waits.forDriver = 2s;
    auto played = StartReplay(replay, waits);
    ShowCell(0x09); // not the 07 of the log
    displaysim::LogReplay::Result result = played.get();
    BrlTerminate();
    EXPECT_FALSE(result.same);
    EXPECT_TRUE(std::regex_search(result.verdict, std::regex("^differs at line [0-9]+: the log has sent 1B 01 07 00.*, "
                                                             "the driver sent 1B 01 09 00")))
        << result.verdict;
}

INSTANTIATE_TEST_SUITE_P(Generations, ByteLogExchangeTest, ::testing::Values("ska24drv", "sru40drv"));

}
