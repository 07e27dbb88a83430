// A display that is unplugged, switched off or suspended with the PC comes back by itself,
// showing what the screen reader shows now.
#include <chrono>
#include <regex>
#include <thread>

#include "WineDriverFixture.h"

using displaysim::FrameKind;
using namespace std::chrono_literals;

namespace {

std::size_t Count(const std::string& text, const std::string& what)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// Waits until the log holds what (the driver writes it from its own threads).
bool WaitForLog(WineDriverTest* test, const std::function<std::string()>& read, const std::string& what,
                std::chrono::milliseconds timeout = 8000ms)
{
    (void)test;
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (read().find(what) != std::string::npos) return true;
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

const char* kReconnectLine = "SendBuffer Timeout TimeoutCount > MaxTimeoutCount Schnittstelle schliessen";
const char* kAttemptLine = "Versuch Schnittstelle wieder zu \xF6"
                           "ffnen";

class ConnectionTest : public WineDriverTest {
protected:
    bool LogHas(const std::string& what, std::chrono::milliseconds timeout = 8000ms)
    {
        return WaitForLog(this, [this] { return ReadLog(); }, what, timeout);
    }
};

TEST_F(ConnectionTest, UnpluggedWhileWritingTheSixthFailureClosesAndReplugBringsTheImageBack)
{
    SetLogMode(1);
    auto& display = AttachDisplay();
    StartHost();
    Init();
    ShowCell(1);
    ASSERT_TRUE(display.WaitForCells(Cells({1})));

    WaitForFreeLine();
    display.Unplug();
    // Failed sends count, and so does the reader thread finding the port dead (the native
    // session tests count failed sends alone): the sixth failure closes the port at the latest.
    int failedSends = 0;
    for (int i = 2; i <= 7 && ShowCell(i) == "BrlDisplay 0"; ++i) ++failedSends;
    EXPECT_GE(failedSends, 1);
    EXPECT_LE(failedSends, 6);
    EXPECT_EQ(Count(ReadLog(), kReconnectLine), 1u);
    EXPECT_EQ(ShowCell(8), "BrlDisplay 1");  // reconnecting: dropped, reported as done

    ASSERT_TRUE(LogHas("Schnittstelle kann nicht ge\xF6"
                       "ffnet werden"));
    std::this_thread::sleep_for(2200ms);
    EXPECT_EQ(Count(ReadLog(), kAttemptLine), 1u) << "logged at the first failure, then once a minute";

    display.Plug();
    ASSERT_TRUE(LogHas("Schnittstelle wieder ge\xF6"
                       "ffnet Zeit: "));
    // The reopening counts the attempts not logged: one a second.
    std::smatch attempts;
    std::string log = ReadLog();
    ASSERT_TRUE(std::regex_search(log, attempts, std::regex(R"(T:\d+ (\d+) weitere Versuche seit der letzten Meldung)")));
    EXPECT_GE(std::stoi(attempts[1]), 2);
    EXPECT_LE(std::stoi(attempts[1]), 4) << "one attempt a second";
    // The display shows the current image without waiting for the next change.
    EXPECT_TRUE(display.WaitForCells(Cells({8})));
    EXPECT_TRUE(LogHas("Watchdogthread wird beendet"));
    EXPECT_EQ(display.FrameCount(FrameKind::Startup05), 1u) << "start-up commands only at BrlInit";
    ShowCell(9);
    EXPECT_TRUE(display.WaitForCells(Cells({9})));
}

TEST_F(ConnectionTest, AChordHeldWhenThePortIsLostIsReportedOnce)
{
    SetLogMode(1);
    auto& display = AttachDisplay();
    StartHost();
    Init();
    display.SendRaw({0x1B, 0x24, 0x03});
    host.Sync();
    std::this_thread::sleep_for(200ms);
    LosePort(display, 1);
    EXPECT_EQ(NextKey(),
              "JFWKEYFUNC 0x80000102 0");
    display.Plug();
    ASSERT_TRUE(display.WaitForCells(Cells({6})));
    display.SendRaw({0x1B, 0x24, 0x00});  // the keys let go after the reconnect: no second report
    display.SendRaw({0x1B, 0x24, 0x04, 0x1B, 0x24, 0x00});
    EXPECT_EQ(NextKey(),
              "JFWKEYFUNC 0x80000003 0");
}

TEST_F(ConnectionTest, APortMissingAtInitIsOpenedWhenTheDisplayComesWithCellFramesOnly)
{
    StartHost();
    EXPECT_EQ(Init(), 24u);
    ShowCell(5);
    auto& display = AttachDisplay();
    EXPECT_TRUE(display.WaitForCells(Cells({5})));
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(display.FrameCount(FrameKind::Startup05), 0u);
    EXPECT_EQ(display.FrameCount(FrameKind::Startup12), 0u);
}

// The stand-in's answer to init says whether the driver has the port: a support person on the
// phone takes it as the check that the port works. Wine lets a port be opened twice, so here
// the stand-in learns it from the driver's log (Windows also refuses a second open).
TEST_F(ConnectionTest, InitSaysWhetherThePortOpened)
{
    StartHost();
    EXPECT_EQ(Init("NOPORT:9600,n,8,1"), 24u);
    EXPECT_EQ(host.Expect("port "), "port NOPORT not open: Windows has no such port (another number, an adapter "
                                    "unplugged, Bluetooth not connected)");
    EXPECT_EQ(BrlTerminate(), "BrlTerminate 0");
    auto& display = AttachDisplay();
    EXPECT_EQ(Init(), 24u);
    EXPECT_EQ(host.Expect("port "), "port COM1: whether the driver opened it shows in its log (BrlDrvLogging=1); "
                                    "this system lets a port be opened twice, so the stand-in cannot see it");
    EXPECT_EQ(BrlTerminate(), "BrlTerminate 0");

    SetLogMode(1);
    EXPECT_EQ(Init(), 24u);
    EXPECT_EQ(host.Expect("port "), "port COM1 open");
    EXPECT_TRUE(display.WaitForStartupCommands());
    EXPECT_EQ(BrlTerminate(), "BrlTerminate 0");
    EXPECT_EQ(Init("COM1:9600,q,8,1"), 24u); // no such parity
    EXPECT_EQ(host.Expect("port "), "port COM1 not open: the driver could not open it, says its log");
    EXPECT_EQ(BrlTerminate(), "BrlTerminate 0");
    display.Unplug();
    EXPECT_EQ(Init(), 24u);
    const std::string unplugged = host.Expect("port ");
    EXPECT_EQ(unplugged.rfind("port COM1 not open: ", 0), 0u) << unplugged;
}

TEST_F(ConnectionTest, TerminateStopsTheWatchdogAndInitWorksAfterwards)
{
    SetLogMode(1);
    StartHost();
    Init("NOPORT:9600,n,8,1");
    ASSERT_TRUE(LogHas(kAttemptLine));
    EXPECT_EQ(BrlTerminate(), "BrlTerminate 0");
    std::string log = ReadLog();
    std::size_t killed = log.find("Watchdogthread wird abgeschossen");
    std::size_t ended = log.find("Watchdogthread wird beendet");
    std::size_t returned = log.find("BrlTerminate: returns 0");
    ASSERT_NE(killed, std::string::npos) << log;
    ASSERT_NE(ended, std::string::npos);
    EXPECT_LT(ended, returned) << "the thread has ended before BrlTerminate returns";
    std::size_t attempts = Count(log, kAttemptLine);
    std::this_thread::sleep_for(1500ms);
    EXPECT_EQ(Count(ReadLog(), kAttemptLine), attempts) << "no attempts after BrlTerminate";

    auto& display = AttachDisplay();
    EXPECT_EQ(Init(), 24u);
    EXPECT_TRUE(display.WaitForStartupCommands());
    ShowCell(3);
    EXPECT_TRUE(display.WaitForCells(Cells({3})));
}

TEST_F(ConnectionTest, NoThreadOutlivesTheDeviceOrTheDriver)
{
    auto& display = AttachDisplay();
    StartHost();
    std::string before = Command("threads", "threads");
    Init();
    ASSERT_TRUE(display.WaitForStartupCommands());
    EXPECT_NE(Command("threads", "threads"), before) << "the reader thread runs while the port is open";
    BrlSleep(1);
    EXPECT_EQ(Command("threads", "threads"), before) << "asleep: the reader thread has ended";
    BrlSleep(0);
    BrlTerminate();
    EXPECT_EQ(Command("threads", "threads"), before) << "after BrlTerminate";

    DetachDisplay();
    SetLogMode(1);
    Init();  // no display: the watchdog runs
    ASSERT_TRUE(LogHas(kAttemptLine));
    EXPECT_NE(Command("threads", "threads"), before);
    BrlTerminate();
    EXPECT_EQ(Command("threads", "threads"), before) << "the watchdog has ended";
}

TEST_F(ConnectionTest, SuspendClosesAndResumeReopensWithTheCurrentImage)
{
    struct Case {
        const char* what;
        std::vector<const char*> closing;   // power events before the change of image
        std::vector<const char*> answers;
        const char* reopening;
        const char* reopenAnswer;
    } cases[] = {
        {"query-suspend, resume", {"power 0"}, {"power 0 1"}, "power 7", "power 7 0"},
        {"query-suspend, suspend, resume", {"power 0", "power 4"}, {"power 0 1", "power 4 0"}, "power 7", "power 7 0"},
        {"suspend without query, resume", {"power 4"}, {"power 4 0"}, "power 7", "power 7 0"},
        {"query-suspend cancelled", {"power 0"}, {"power 0 1"}, "power 2", "power 2 0"},
        {"critical resume after a suspend", {"power 4"}, {"power 4 0"}, "power 6", "power 6 0"},
    };
    auto& display = AttachDisplay();
    StartHost();
    Init();
    int value = 0x10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ShowCell(++value);
        ASSERT_TRUE(display.WaitForCells(Cells({static_cast<uint8_t>(value)})));
        for (std::size_t i = 0; i < c.closing.size(); ++i) EXPECT_EQ(Command(c.closing[i], "power"), c.answers[i]);
        EXPECT_TRUE(display.WaitForCells(Cells({}))) << "blanked before the port closes";
        std::size_t frames = display.FrameCount(FrameKind::Cells);
        EXPECT_EQ(ShowCell(++value), "BrlDisplay 1");
        std::this_thread::sleep_for(200ms);
        EXPECT_EQ(display.FrameCount(FrameKind::Cells), frames) << "nothing is sent while suspended";
        EXPECT_EQ(Command(c.reopening, "power"), c.reopenAnswer);
        EXPECT_TRUE(display.WaitForCells(Cells({static_cast<uint8_t>(value)}))) << "the image is shown again";
    }
    EXPECT_EQ(display.FrameCount(FrameKind::Startup05), 1u);
}

TEST_F(ConnectionTest, CriticalResumeWithoutSuspendReopens)
{
    SetLogMode(1);
    auto& display = AttachDisplay();
    StartHost();
    Init();
    ShowCell(0x21);
    ASSERT_TRUE(display.WaitForCells(Cells({0x21})));
    std::size_t frames = display.FrameCount(FrameKind::Cells);
    EXPECT_EQ(Command("power 6", "power"), "power 6 0");
    ASSERT_TRUE(display.WaitForCellFrames(frames + 2));  // blanked on close, image again on reopen
    EXPECT_TRUE(display.WaitForCells(Cells({0x21})));
    ShowCell(0x22);
    EXPECT_TRUE(display.WaitForCells(Cells({0x22})));
}

TEST_F(ConnectionTest, AResumeThatCannotReopenHandsThePortToTheWatchdog)
{
    SetLogMode(1);
    auto& display = AttachDisplay();
    StartHost();
    Init();
    EXPECT_EQ(Command("power 0", "power"), "power 0 1");
    display.Unplug();
    EXPECT_EQ(Command("power 7", "power"), "power 7 0");
    ShowCell(0x31);
    ASSERT_TRUE(LogHas(kAttemptLine));
    display.Plug();
    EXPECT_TRUE(display.WaitForCells(Cells({0x31})));
}

TEST_F(ConnectionTest, AWakeUpThatCannotReopenHandsThePortToTheWatchdog)
{
    auto& display = AttachDisplay();
    StartHost();
    Init();
    EXPECT_EQ(BrlSleep(1), "BrlSleep 1");
    display.Unplug();
    EXPECT_EQ(BrlSleep(0), "BrlSleep 1");
    ShowCell(0x41);
    std::this_thread::sleep_for(500ms);
    display.Plug();
    EXPECT_TRUE(display.WaitForCells(Cells({0x41})));
}

TEST_F(ConnectionTest, TheWatchdogLeavesASleepingDisplayAlone)
{
    SetLogMode(1);
    auto& display = AttachDisplay();
    StartHost();
    Init();
    LosePort(display, 1);
    EXPECT_EQ(BrlSleep(1), "BrlSleep 1");
    display.Plug();
    std::this_thread::sleep_for(2500ms);
    EXPECT_EQ(display.FrameCount(FrameKind::Cells), 0u) << "asleep: the port stays closed";
    EXPECT_EQ(BrlSleep(0), "BrlSleep 1");
    EXPECT_TRUE(display.WaitForCells(Cells({6})));
    ShowCell(7);
    EXPECT_TRUE(display.WaitForCells(Cells({7})));
}

// The reader thread's reads of a pseudo-terminal whose far end is gone never fail: the driver
// asks the handle while the line is silent. Nobody writes: the host shows nothing new.
TEST_F(ConnectionTest, UnpluggedAndPluggedInWithTheHostIdleComesBackWithTheLastImageAndKeys)
{
    SetLogMode(1);
    auto& display = AttachDisplay();
    StartHost();
    Init();
    ShowCell(0x2A);
    ASSERT_TRUE(display.WaitForCells(Cells({0x2A})));
    display.Unplug();
    ASSERT_TRUE(LogHas(kReconnectLine, 5000ms)) << "the dead port is found without a write";
    const std::size_t frames = display.FrameCount(FrameKind::Cells);
    display.Plug();
    ASSERT_TRUE(display.WaitForCellFrames(frames + 1, 5000ms));
    EXPECT_EQ(display.Cells(), Cells({0x2A})) << "the host's last image";
    display.SendRaw({0x1B, 0x24, 0x01, 0x1B, 0x24, 0x00});
    EXPECT_EQ(NextKey(), "JFWKEYFUNC 0x80000001 0");
}

// What the display sent while the driver's port was closed waits in the pseudo-terminal; the
// reopened port throws it away instead of reporting keys the user let go long ago.
TEST_F(ConnectionTest, KeysSentWhileThePortWasClosedAreNotReportedAfterTheWakeUp)
{
    auto& display = AttachDisplay();
    StartHost();
    Init();
    ASSERT_TRUE(display.WaitForStartupCommands());
    EXPECT_EQ(BrlSleep(1), "BrlSleep 1");
    display.SendRaw({0x1B, 0x24, 0x02, 0x1B, 0x24, 0x00});
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(BrlSleep(0), "BrlSleep 1");
    std::this_thread::sleep_for(300ms);
    display.SendRaw({0x1B, 0x24, 0x04, 0x1B, 0x24, 0x00});
    EXPECT_EQ(NextKey(), "JFWKEYFUNC 0x80000003 0") << "only the key pressed after the wake-up";
    EXPECT_TRUE(RemainingKeys().empty());
}

TEST_F(ConnectionTest, UnplugAndReplugWhileIdleKeepsKeysWorking)
{
    SetLogMode(1);
    // No output at all while the cable is out: the reader must survive the dead line and the
    // display must answer keys again once the driver has reopened the port.
    auto& display = AttachDisplay();
    StartHost();
    Init();
    display.Unplug();
    std::this_thread::sleep_for(300ms);
    for (int i = 1; i <= 6; ++i) ShowCell(i);
    display.Plug();
    ASSERT_TRUE(display.WaitForCells(Cells({6})));
    display.SendRaw({0x1B, 0x24, 0x01, 0x1B, 0x24, 0x00});
    EXPECT_EQ(NextKey(),
              "JFWKEYFUNC 0x80000001 0");
}

}
