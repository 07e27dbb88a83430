// The host's calls in orders that come up in real life: terminate with the port gone, sleep
// around a suspend, keys let go while the port was closed, init again without terminate.
#include <chrono>
#include <thread>

#include "WineDriverFixture.h"

using namespace std::chrono_literals;

namespace {

class LifecycleTest : public WineDriverTest {};

TEST_F(LifecycleTest, TerminateWhileSendsFailLeavesNoWatchdogBehind)
{
    // The blanking frame of BrlTerminate is the sixth failed send in a row.
    SetLogMode(1);
    auto& display = AttachDisplay();
    StartHost();
    // Taken before BrlInit, so that a thread the driver starts and does not end shows up as a
    // difference later.
    std::string before = Command("threads", "threads");
    Init();
    ShowCell(1);
    ASSERT_TRUE(display.WaitForCells(Cells({1})));
    WaitForFreeLine();
    display.Unplug();
    // Five failed sends, 2 to 6, after one that went out. One more here would close the port
    // before BrlTerminate, and one fewer would leave its blanking frame only the fifth failure;
    // either way the case under test would be missed.
    for (int i = 2; i <= 6; ++i) EXPECT_EQ(ShowCell(i), "BrlDisplay 0");
    EXPECT_EQ(BrlTerminate(), "BrlTerminate 0");
    // Time for a watchdog started by mistake to show itself in the thread count or with an attempt
    // in the log.
    std::this_thread::sleep_for(1500ms);
    EXPECT_EQ(Command("threads", "threads"), before) << "a thread outlives BrlTerminate";
    std::string log = ReadLog();
    std::size_t returned = log.find("BrlTerminate: returns 0");
    ASSERT_NE(returned, std::string::npos);
    // Searched from the return of BrlTerminate on, as only a later attempt to open the port
    // counts.
    EXPECT_EQ(log.find("Versuch Schnittstelle", returned), std::string::npos) << log.substr(returned);
}

TEST_F(LifecycleTest, TheSameCellsAreShownAfterTerminateAndInitAgain)
{
    auto& display = AttachDisplay();
    StartHost();
    Init();
    ShowCell(1);
    ASSERT_TRUE(display.WaitForCells(Cells({1})));
    LosePort(display, 2);  // with 7 in the image
    EXPECT_EQ(BrlTerminate(), "BrlTerminate 0");
    display.Plug();
    Init();
    ASSERT_TRUE(display.WaitForStartupCommands());
    // The image was already 7 when the first session ended. If the driver still took that as
    // shown, this call would look like no change and the newly opened display would stay blank.
    EXPECT_EQ(ShowCell(7), "BrlDisplay 1");
    EXPECT_TRUE(display.WaitForCells(Cells({7})));
}

TEST_F(LifecycleTest, AResumeWhileAsleepKeepsTheDisplayDark)
{
    auto& display = AttachDisplay();
    StartHost();
    Init();
    ShowCell(1);
    ASSERT_TRUE(display.WaitForCells(Cells({1})));
    EXPECT_EQ(BrlSleep(1), "BrlSleep 1");
    ASSERT_TRUE(display.WaitForCells(Cells({})));
    ShowCell(2);
    // The host's own sleep comes first, then the suspend query and the resume. The resume must
    // undo only the suspend: the port belongs to the sleep until BrlSleep(0).
    EXPECT_EQ(Command("power 0", "power"), "power 0 1");
    EXPECT_EQ(Command("power 7", "power"), "power 7 0");
    ShowCell(3);
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(display.Cells(), Cells({})) << "asleep, the display shows nothing";
    EXPECT_EQ(BrlSleep(0), "BrlSleep 1");
    // The wake-up shows the latest image set during the sleep, 3, and not the 1 from before it.
    EXPECT_TRUE(display.WaitForCells(Cells({3})));
}

TEST_F(LifecycleTest, AKeyLetGoWhileAsleepDoesNotStickToLaterChords)
{
    auto& display = AttachDisplay();
    StartHost();
    Init();
    ASSERT_TRUE(display.WaitForStartupCommands());
    display.SendRaw({0x1B, 0x24, 0x03});
    std::this_thread::sleep_for(100ms);
    // Letting go of key 1 reports the chord, but key 2 is still down in the driver's table when
    // the port closes.
    display.SendRaw({0x1B, 0x24, 0x02});
    EXPECT_EQ(NextKey(), "JFWKEYFUNC 0x80000102 0");
    EXPECT_EQ(BrlSleep(1), "BrlSleep 1");
    display.SendRaw({0x1B, 0x24, 0x00});  // let go while the port is closed
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(BrlSleep(0), "BrlSleep 1");
    std::this_thread::sleep_for(200ms);
    // Field 04 is key 3. If key 2 were still in the table, this chord would come out as 0x80000203
    // instead of 0x80000003.
    display.SendRaw({0x1B, 0x24, 0x04});
    std::this_thread::sleep_for(100ms);
    display.SendRaw({0x1B, 0x24, 0x00});
    EXPECT_EQ(NextKey(), "JFWKEYFUNC 0x80000003 0");
}

TEST_F(LifecycleTest, InitAfterTerminateWhileAsleepIsAwake)
{
    auto& display = AttachDisplay();
    StartHost();
    Init();
    EXPECT_EQ(BrlSleep(1), "BrlSleep 1");
    EXPECT_EQ(BrlTerminate(), "BrlTerminate 0");
    // The sleep of the ended session must not carry over: a driver that still thought itself
    // asleep would not show cell 1, and would take the next BrlSleep(1) for a repeat.
    Init();
    ShowCell(1);
    ASSERT_TRUE(display.WaitForCells(Cells({1})));
    EXPECT_EQ(BrlSleep(1), "BrlSleep 1");
    EXPECT_TRUE(display.WaitForCells(Cells({}))) << "BrlSleep 1 is not ignored after a new BrlInit";
    EXPECT_EQ(BrlSleep(0), "BrlSleep 1");
    // The port is lost once more because a leftover sleep could also keep the watchdog from
    // opening it.
    LosePort(display, 2);
    display.Plug();
    EXPECT_TRUE(display.WaitForCells(Cells({7}))) << "the watchdog reopens";
}

TEST_F(LifecycleTest, APortMissingAtInitAfterASleepingRunIsReopened)
{
    auto& display = AttachDisplay();
    StartHost();
    Init();
    EXPECT_EQ(BrlSleep(1), "BrlSleep 1");
    EXPECT_EQ(BrlTerminate(), "BrlTerminate 0");
    // The display is gone before BrlInit, so the port can only be opened later, by the watchdog. A
    // sleep remembered from the first run would stop it.
    DetachDisplay();
    Init();
    // Sets the image while there is no port; it has to be kept and sent once the display is back.
    Command("display 05", "BrlDisplay");
    std::this_thread::sleep_for(500ms);
    auto& again = AttachDisplay();
    EXPECT_TRUE(again.WaitForCells(Cells({5})));
    (void)display;
}

TEST_F(LifecycleTest, InitAgainWithoutTerminateReopensAndKeepsTheCells)
{
    auto& display = AttachDisplay();
    StartHost();
    std::string before = Command("threads", "threads");
    Init();
    ShowCell(1);
    ASSERT_TRUE(display.WaitForCells(Cells({1})));
    // Counted before: the new frame may arrive before BrlInit's answer does.
    std::size_t frames = display.FrameCount(displaysim::FrameKind::Cells);
    EXPECT_EQ(Init(), 24u);
    // The display still shows cell 1 from before, so waiting for the cells alone would pass at
    // once. One more frame than counted before proves that the second BrlInit sent the image
    // again.
    ASSERT_TRUE(display.WaitForCellFrames(frames + 1));
    EXPECT_TRUE(display.WaitForCells(Cells({1})));
    ShowCell(2);
    EXPECT_TRUE(display.WaitForCells(Cells({2})));
    display.SendRaw({0x1B, 0x24, 0x01, 0x1B, 0x24, 0x00});
    EXPECT_EQ(NextKey(), "JFWKEYFUNC 0x80000001 0");
    EXPECT_EQ(BrlTerminate(), "BrlTerminate 0");
    // One BrlTerminate has to end what both BrlInit calls started.
    EXPECT_EQ(Command("threads", "threads"), before);
}

TEST_F(LifecycleTest, SleepOutsideASessionOpensNothingAndLeavesNoThreadBehind)
{
    auto& display = AttachDisplay();
    StartHost();
    std::string before = Command("threads", "threads");
    // Before the first BrlInit, then after a BrlTerminate.
    for (int session = 0; session < 2; ++session) {
        SCOPED_TRACE(session == 0 ? "before BrlInit" : "after BrlTerminate");
        EXPECT_EQ(BrlSleep(1), "BrlSleep 1");
        EXPECT_EQ(BrlSleep(0), "BrlSleep 1");
        std::this_thread::sleep_for(300ms);
        EXPECT_EQ(Command("threads", "threads"), before);
        Init();
        ASSERT_TRUE(display.WaitForStartupCommands());
        // Shows 1 in the first pass and 2 in the second, so that an image left over from the first
        // cannot pass for the new one.
        ShowCell(session + 1);
        EXPECT_TRUE(display.WaitForCells(Cells({static_cast<uint8_t>(session + 1)})))
            << "a sleep outside the session is not remembered";
        EXPECT_EQ(BrlTerminate(), "BrlTerminate 0");
        // The blanking frame of BrlTerminate may still be on its way.
        EXPECT_TRUE(display.WaitForCells(Cells({0})));
        // The next pass waits for start-up commands again and must not be satisfied by those of
        // this one.
        display.ResetCounters();
    }
    // Counted after the last BrlTerminate and its blanking frame, so any further byte would come
    // from the two sleep calls below.
    std::size_t received = display.ReceivedBytes().size();
    EXPECT_EQ(BrlSleep(1), "BrlSleep 1");
    EXPECT_EQ(BrlSleep(0), "BrlSleep 1");
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(display.ReceivedBytes().size(), received) << "the port stays closed";
    // A thread still running in the driver would crash the host once the library is unloaded; the
    // echo shows that the host lives on.
    EXPECT_EQ(Command("unload", "unload"), "unload ok");
    EXPECT_EQ(Command("echo alive", "alive"), "alive");
}

TEST_F(LifecycleTest, AChordHeldAtTerminateIsNotReportedInTheNextSession)
{
    auto& display = AttachDisplay();
    StartHost();
    Init();
    ASSERT_TRUE(display.WaitForStartupCommands());
    display.SendRaw({0x1B, 0x24, 0x01});
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(BrlTerminate(), "BrlTerminate 0");
    // BrlTerminate drops the held key without reporting it as a chord.
    EXPECT_TRUE(RemainingKeys().empty());
    Init();
    std::this_thread::sleep_for(200ms);
    // Field 02 holds key 2 alone. Had key 1 stayed in the table, this frame would count as its
    // release and report a chord with a key of the old session.
    display.SendRaw({0x1B, 0x24, 0x02});
    std::this_thread::sleep_for(100ms);
    display.SendRaw({0x1B, 0x24, 0x00});
    EXPECT_EQ(NextKey(), "JFWKEYFUNC 0x80000002 0") << "only the keys of this session";
    EXPECT_TRUE(RemainingKeys().empty());
}

TEST_F(LifecycleTest, FreeWindowLogsNoThreadOnceTheWatchdogHasEnded)
{
    SetLogMode(1);
    auto& display = AttachDisplay();
    StartHost();
    Init();
    ShowCell(1);
    ASSERT_TRUE(display.WaitForCells(Cells({1})));
    LosePort(display, 2);
    display.Plug();
    ASSERT_TRUE(display.WaitForCells(Cells({7})));
    // Waits for the watchdog's last log line, as the cells can arrive before its thread has ended.
    // Running out of time does not fail here; the check of the logged handle below decides.
    auto deadline = std::chrono::steady_clock::now() + 5s;
    while (ReadLog().find("Watchdogthread wird beendet") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(50ms);
    EXPECT_EQ(BrlTerminate(), "BrlTerminate 0");
    std::string log = ReadLog();
    std::size_t line = log.find("FreeWindow hThread: ");
    ASSERT_NE(line, std::string::npos);
    // Cut at the carriage return and compared whole, so that a handle other than 0 cannot match.
    EXPECT_EQ(log.substr(line, log.find('\r', line) - line), "FreeWindow hThread: 0");
}

// Any process can post the input message to the driver's window, with a pointer of its own.
TEST_F(LifecycleTest, AForgedInputMessageIsNeitherParsedNorFreed)
{
    for (const char* model : {"ska24drv", "sru40drv"}) {
        SCOPED_TRACE(model);
        auto& display = AttachDisplay(1, model);
        StartHost(model, {"--timer", "20"});
        Init();
        ASSERT_TRUE(display.WaitForStartupCommands());
        // The forged bytes are a press and release of key 1. Parsing them would bring a key
        // callback, which the next check rules out, and "untouched" is the host's word that its
        // buffer was left alone.
        EXPECT_EQ(Command("forge-portdata 1B 24 01 1B 24 00", "forge-portdata"), "forge-portdata untouched");
        EXPECT_TRUE(RemainingKeys().empty());
        EXPECT_EQ(Command("echo alive", "alive"), "alive");
        display.SendRaw({0x1B, 0x24, 0x02});
        std::this_thread::sleep_for(100ms);
        display.SendRaw({0x1B, 0x24, 0x00});
        EXPECT_EQ(NextKey(), "JFWKEYFUNC 0x80000002 0") << "real input still arrives";
        EXPECT_EQ(BrlTerminate(), "BrlTerminate 0");
        // Each model runs in a host of its own, which must end with exit code 0 before the next
        // one starts.
        EXPECT_EQ(host.Close(), 0);
    }
}

}
