// The older displays whose driver polls the port in BrlTimer: keys reach the host only
// through the host's timer calls, and the display survives being unplugged, put to sleep
// and suspended with the PC.
#include <chrono>
#include <sstream>
#include <thread>

#include "WineDriverFixture.h"

using namespace std::chrono_literals;

namespace {

// Reads hex bytes separated by blanks: "1B 24 01" gives three bytes, an empty text none. Leading
// blanks are skipped, so Send may be given a blank after each comma. Text that is not hex makes
// stoul throw.
std::vector<uint8_t> Bytes(const std::string& hex)
{
    std::vector<uint8_t> bytes;
    std::istringstream in(hex);
    std::string byte;
    while (in >> byte) bytes.push_back(static_cast<uint8_t>(std::stoul(byte, nullptr, 16)));
    return bytes;
}

// Takes the reader as a function and calls it on each try, since the log grows while the wait goes
// on. The whole log is searched, so an earlier line counts too.
bool WaitForLog(const std::function<std::string()>& read, const std::string& what,
                std::chrono::milliseconds timeout = 8000ms)
{
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (read().find(what) != std::string::npos) return true;
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

constexpr const char* kModel = "sru40drv";

class PollingTest : public WineDriverTest {
protected:
    // Without arguments the host doesn't call BrlTimer by itself, which the first test needs. The
    // answer 40 has nothing in its second byte: this model reports no status cells. Waiting for
    // the start-up commands keeps them from mixing with what a test does next.
    displaysim::DisplaySimulator& StartPolling(std::vector<std::string> args = {})
    {
        auto& display = AttachDisplay(1, kModel);
        StartHost(kModel, std::move(args));
        EXPECT_EQ(Init(), 40u);
        EXPECT_TRUE(display.WaitForStartupCommands());
        return display;
    }
    // Sends frames (hex, separated by commas), each its own burst as keys come from a hand.
    void Send(displaysim::DisplaySimulator& display, const std::string& frames)
    {
        std::istringstream in(frames);
        std::string frame;
        while (std::getline(in, frame, ',')) {
            display.SendRaw(Bytes(frame));
            // Longer than the 20 ms timer of most tests here, so the driver normally gets to read
            // one frame before the next arrives.
            std::this_thread::sleep_for(30ms);
        }
    }
    bool LogHas(const std::string& what) { return WaitForLog([this] { return ReadLog(); }, what); }
};

TEST_F(PollingTest, KeysArriveOnlyThroughTheHostsTimerCalls)
{
    auto& display = StartPolling();
    Send(display, "1B 24 01, 1B 24 00");
    EXPECT_TRUE(RemainingKeys().empty()) << "no BrlTimer, no keys";
    // Press and release both wait in the port by now, and this single call takes in the two and
    // gives one report.
    EXPECT_EQ(Command("timer", "BrlTimer"), "BrlTimer");
    EXPECT_EQ(NextKey(), "JFWKEYFUNC 0x80000001 0");

    // A key pressed between two timer calls is reported at the next one.
    Send(display, "1B 24 02");
    // Takes in the press alone. The check for remaining keys below shows that this reports nothing
    // yet: the report comes with the call that reads the release.
    Command("timer", "BrlTimer");
    Send(display, "1B 24 00");
    EXPECT_TRUE(RemainingKeys().empty());
    Command("timer", "BrlTimer");
    EXPECT_EQ(NextKey(), "JFWKEYFUNC 0x80000002 0");
}

TEST_F(PollingTest, DisplayKeysBecomeHostKeyCodesOnceEach)
{
    // Each case ends with all keys up, because the cases share one session and a key still held
    // would join the next chord. In the bitmap each byte stands for eight cells, so bit 0 of the
    // second byte is cell 9. A data byte 1B is sent doubled and counts once, as routing number 27.
    struct Case {
        const char* what;
        const char* frames;
        std::vector<std::string> calls;
    } cases[] = {
        {"front key 1", "1B 24 01, 1B 24 00", {"JFWKEYFUNC 0x80000001 0"}},
        {"two keys, one chord", "1B 24 01, 1B 24 03, 1B 24 02, 1B 24 00", {"JFWKEYFUNC 0x80000102 0"}},
        {"routing byte", "1B 27 05, 1B 27 00", {"JFWKEYFUNC 0x80000081 5"}},
        {"routing bitmap cell 9", "1B 22 00 01, 1B 22 00 00", {"JFWKEYFUNC 0x80000081 9"}},
        {"braille input key 1: no braille keyboard", "1B 2B 01, 1B 2B 00", {"JFWKEYFUNC 0x8000001F 0"}},
        {"braille field key 10", "1B 33 02 00, 1B 33 00 00", {"JFWKEYFUNC 0x80000028 0"}},
        {"braille field keys 11 to 16 ignored", "1B 33 FC 00, 1B 33 00 00", {}},
        {"escaped data byte in a frame", "1B 27 1B 1B, 1B 27 00", {"JFWKEYFUNC 0x80000081 27"}},
    };
    auto& display = StartPolling({"--timer", "20"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Send(display, c.frames);
        std::vector<std::string> calls;
        // Waits for as many reports as expected, then adds whatever else has come, so a missing
        // report and a surplus one both show up in the comparison.
        for (std::size_t i = 0; i < c.calls.size(); ++i) calls.push_back(NextKey());
        for (const std::string& line : RemainingKeys()) calls.push_back(line);
        EXPECT_EQ(calls, c.calls);
    }
}

TEST_F(PollingTest, AnUnpluggedDisplayComesBackWithTheCurrentTextAndItsKeys)
{
    SetLogMode(1);
    auto& display = StartPolling({"--timer", "20"});
    ShowCell(1);
    ASSERT_TRUE(display.WaitForCells(Cells({1}, 40)));
    LosePort(display, 2);
    EXPECT_TRUE(LogHas("SendBuffer Timeout TimeoutCount > MaxTimeoutCount"));
    display.Plug();
    EXPECT_TRUE(display.WaitForCells(Cells({7}, 40)));
    EXPECT_TRUE(LogHas("Bytes aus Ger\xE4"
                       "t ger\xE4"
                       "umt"));
    Send(display, "1B 24 01, 1B 24 00");
    EXPECT_EQ(NextKey(), "JFWKEYFUNC 0x80000001 0");
    EXPECT_EQ(display.FrameCount(displaysim::FrameKind::Startup05), 1u) << "start-up commands only at BrlInit";
}

// Under Wine a polled read of a pseudo-terminal whose far end is gone returns nothing and never
// fails: the driver asks the handle while the line is silent. Nobody writes: the host only
// calls BrlTimer.
TEST_F(PollingTest, UnpluggedAndPluggedInWithTheHostIdleComesBackWithTheLastImageAndKeys)
{
    SetLogMode(1);
    auto& display = AttachDisplay(1, "sru80drv");
    StartHost("sru80drv", {"--timer", "20"});
    // 80 text cells and 4 status cells: 80 + 4 * 256 = 1104.
    EXPECT_EQ(Init(), 80u + 4u * 256u);
    ShowCell(0x2B);
    ASSERT_TRUE(display.WaitForCellFrames(1));
    display.Unplug();
    ASSERT_TRUE(LogHas("SendBuffer Timeout TimeoutCount > MaxTimeoutCount")) << "the dead port is found without a write";
    // Counted after the driver has given up the port and before the replug, so one frame more can
    // only be an image sent after the display came back.
    const std::size_t frames = display.FrameCount(displaysim::FrameKind::Cells);
    display.Plug();
    ASSERT_TRUE(display.WaitForCellFrames(frames + 1));
    // Compares the text cells alone, as this model has status cells too.
    EXPECT_EQ(display.TextCells(), Cells({0x2B}, 80)) << "the host's last image";
    Send(display, "1B 24 01, 1B 24 00");
    EXPECT_EQ(NextKey(), "JFWKEYFUNC 0x80000001 0");
}

TEST_F(PollingTest, SleepAndSuspendCloseThePortAndWakingShowsTheTextAgain)
{
    auto& display = StartPolling({"--timer", "20"});
    ShowCell(1);
    ASSERT_TRUE(display.WaitForCells(Cells({1}, 40)));

    EXPECT_EQ(BrlSleep(1), "BrlSleep 1");
    ASSERT_TRUE(display.WaitForCells(Cells({}, 40)));
    // Sent while the port is closed. If these bytes were still read after the wake-up, front key 1
    // would be reported ahead of the key the end of the test waits for.
    Send(display, "1B 24 01, 1B 24 00");
    EXPECT_TRUE(RemainingKeys().empty()) << "asleep, no keys";
    // What waits in the pseudo-terminal meanwhile is thrown away when the port opens again.
    ShowCell(2);
    EXPECT_EQ(BrlSleep(0), "BrlSleep 1");
    EXPECT_TRUE(display.WaitForCells(Cells({2}, 40)));

    EXPECT_EQ(Command("power 4", "power"), "power 4 0");
    ASSERT_TRUE(display.WaitForCells(Cells({}, 40)));
    // Shown during the suspend, like cell 2 during the sleep above: the image changes while the
    // port is closed and must appear after the resume without another call.
    ShowCell(3);
    EXPECT_EQ(Command("power 7", "power"), "power 7 0");
    EXPECT_TRUE(display.WaitForCells(Cells({3}, 40)));
    Send(display, "1B 24 04, 1B 24 00");
    // 0x04 is bit 2, front key 3. Being the next report, it also shows that no key from the sleep
    // was kept.
    EXPECT_EQ(NextKey(), "JFWKEYFUNC 0x80000003 0");
}

}
