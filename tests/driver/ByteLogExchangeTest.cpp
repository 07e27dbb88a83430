// The byte log a support person switches on: every write to the display and every read from
// it appear in brldrv.log as the bytes that really went over the line, in order.
#include <filesystem>
#include <fstream>
#include <future>
#include <regex>
#include <sstream>
#include <thread>

#include "ByteLog.h"
#include "LogReplay.h"
#include "WineDriverFixture.h"

using namespace std::chrono_literals;

namespace {

struct Logged {
    std::vector<uint8_t> sent, read;
    std::vector<std::vector<uint8_t>> sentLines;
    std::size_t lines = 0;
};

Logged ParseLog(const std::string& log)
{
    Logged logged;
    std::istringstream in(log);
    std::string line;
    while (std::getline(in, line)) {
        ByteLog::Entry entry;
        if (!ByteLog::ParseLine(line, entry)) continue;
        ++logged.lines;
        auto& all = entry.direction == ByteLog::Direction::Sent ? logged.sent : logged.read;
        all.insert(all.end(), entry.bytes.begin(), entry.bytes.end());
        if (entry.direction == ByteLog::Direction::Sent) logged.sentLines.push_back(entry.bytes);
    }
    return logged;
}

class ByteLogExchangeTest : public WineDriverTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SetByteLog(int on)
    {
        std::ofstream ini(folder + "/jfw.ini", std::ios::binary);
        ini << "[BrailleDisplays]\r\nBrlDrvLogging=1\r\nBrlDrvByteLog=" << on << "\r\n";
    }
    // Start-up, one frame, one key, terminate; the log of it.
    std::string Exchange(displaysim::DisplaySimulator& display)
    {
        const std::string model = GetParam();
        const bool polled = model != "ska24drv";
        StartHost(model, polled ? std::vector<std::string>{"--timer", "20"} : std::vector<std::string>{});
        EXPECT_GT(Init(), 0u);
        EXPECT_TRUE(display.WaitForStartupCommands());
        EXPECT_EQ(ShowCell(0x07), "BrlDisplay 1");
        EXPECT_TRUE(display.WaitForCellFrames(1));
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
    auto& display = AttachDisplay(1, GetParam());
    SetByteLog(1);
    std::string log = Exchange(display);
    Logged logged = ParseLog(log);

    ASSERT_TRUE(display.WaitForReceivedBytes(logged.sent.size()));
    std::vector<uint8_t> received;
    for (const auto& byte : display.ReceivedBytes()) received.push_back(byte.value);
    EXPECT_EQ(logged.sent, received) << log;
    std::vector<uint8_t> keys;
    for (const auto& frame : display.SentFrames()) keys.insert(keys.end(), frame.bytes.begin(), frame.bytes.end());
    EXPECT_EQ(logged.read, keys) << log;

    // One write is one frame: start-up commands, the cell frame and the blank one each begin a line.
    for (const auto& line : logged.sentLines) EXPECT_EQ(line.at(0), 0x1B) << log;
    EXPECT_GE(logged.sentLines.size(), 4u) << log;
    EXPECT_TRUE(std::regex_search(log, std::regex(R"(\n\d\d:\d\d:\d\d:\d{1,3} T:\d+ read \d+: 1B 24 01)"))) << log;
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
            EXPECT_GT(ParseLog(log).lines, 0u);
            withBytes = Messages(log);
        } else {
            EXPECT_EQ(ParseLog(log).lines, 0u) << log;
            EXPECT_FALSE(std::regex_search(log, std::regex(R"(T:\d+ (sent|read) )"))) << log;
            without = Messages(log);
        }
    }
    EXPECT_NE(without.size(), 0u);
    EXPECT_EQ(without, withBytes); // the same messages, only the byte lines added
}

TEST_P(ByteLogExchangeTest, ReplayingTheLogGivesTheSameKeyCallbacks)
{
    const std::string model = GetParam();
    const std::vector<std::string> args =
        model == "ska24drv" ? std::vector<std::string>{} : std::vector<std::string>{"--timer", "20"};
    std::vector<std::string> recorded;
    {
        auto& display = AttachDisplay(1, model);
        SetByteLog(1);
        StartHost(model, args);
        Init();
        ASSERT_TRUE(display.WaitForStartupCommands());
        ShowCell(0x07);
        ASSERT_TRUE(display.WaitForCellFrames(1));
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
    std::istringstream log(ReadLog());
    displaysim::LogReplay replay = displaysim::LogReplay::Read(log);
    ASSERT_FALSE(replay.Steps().empty());
    std::filesystem::remove(folder + "/brldrv.log");

    auto& display = AttachDisplay(1, model); // a new display, whose keys come from the log only
    SetByteLog(0);
    auto played = std::async(std::launch::async, [&] { return replay.Play(display, 10000ms, 100ms); });
    StartHost(model, args);
    Init();
    ShowCell(0x07);
    std::vector<std::string> replayed;
    for (std::size_t i = 0; i < recorded.size(); ++i) replayed.push_back(NextKey());
    displaysim::LogReplay::Result result = played.get();
    for (const std::string& line : RemainingKeys()) replayed.push_back(line);
    BrlTerminate();
    EXPECT_EQ(replayed, recorded);
    EXPECT_EQ(result.sent, replay.Steps().size());
    EXPECT_EQ(result.early, 0u);
    EXPECT_EQ(result.failed, 0u);
}

INSTANTIATE_TEST_SUITE_P(Generations, ByteLogExchangeTest, ::testing::Values("ska24drv", "sru40drv"));

}
