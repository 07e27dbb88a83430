// Driver sessions in scripted orders, natively: sleep, power events and lost ports in the
// orders that left a display dark, the modular display's query, failed reads, keystrokes of
// two threads, and the log a support person reads.
#include <gtest/gtest.h>

#include <algorithm>

#include "RandomSession.h"
#include "SessionRig.h"

namespace {

bool Modular(const ModelInfo& model) { return model.generation == Generation::Modular; }

// Brings a new session up: BrlInit, and for a modular display its modules found.
void Start(SessionRig& rig)
{
    rig.Init();
    if (Modular(rig.model)) rig.Pump(200);
}

// A key pressed and released alone is the only callback of the session.
void ExpectReportedOnce(SessionRig& rig, const SimulatedDisplay::Key& key)
{
    rig.display.Press(key);
    rig.Pump(100);
    rig.display.Release(key);
    rig.Pump(100);
    const uint32_t code = 0x80000000u | static_cast<uint32_t>(rig.display.IndexOf(key));
    EXPECT_EQ(rig.keys, (std::vector<SessionRig::Key>{{code, 0}}));
}

class ModularSleep : public ::testing::TestWithParam<const char*> {};

TEST_P(ModularSleep, ASleepWhoseBlankingSendClosesThePortIsRememberedAndTheWakeUpReopens)
{
    SessionRig rig(GetParam());
    rig.Run([&] {
        Start(rig);
        rig.Show({0x11});
        ASSERT_EQ(rig.display.Text(), rig.Text({0x11}));
        rig.display.Unplug();
        for (uint8_t cell = 2; cell <= 6; ++cell) rig.Show({cell});  // five failed sends
        rig.driver.BrlSleep(1);  // its blank frame is the sixth: the port is closed
        ASSERT_TRUE(rig.driver.IsReconnecting());
        rig.display.Plug();
        const uint64_t received = rig.display.BytesReceived();
        rig.Pump(3000);
        EXPECT_EQ(rig.display.BytesReceived(), received) << "asleep";
        EXPECT_FALSE(rig.display.PortOpen()) << "the watchdog leaves a display the host put to sleep alone";
        rig.driver.BrlSleep(0);
        rig.Show({0x22});
        EXPECT_TRUE(rig.PumpUntil([&] { return rig.display.Text() == rig.Text({0x22}); }, 3000))
            << "the display is lit again after the wake-up";
        rig.driver.BrlTerminate();
    });
}

TEST_P(ModularSleep, ASleepWhileThePortIsBeingReopenedKeepsTheDisplayDarkUntilTheWakeUp)
{
    SessionRig rig(GetParam());
    rig.Run([&] {
        rig.display.Unplug();
        rig.Init();  // no display: the watchdog tries once a second
        rig.driver.BrlSleep(1);
        rig.display.Plug();
        rig.Pump(3000);
        EXPECT_FALSE(rig.display.PortOpen()) << "the watchdog leaves a display the host put to sleep alone";
        EXPECT_EQ(rig.display.FramesWithContent(), 0u);
        rig.driver.BrlSleep(0);
        rig.Show({0x33});
        EXPECT_TRUE(rig.PumpUntil([&] { return rig.display.Text() == rig.Text({0x33}); }, 3000));
        EXPECT_EQ(rig.LogCount("CPeltoBrailleDriver::Sleep GotoSleep"), 1);
        rig.driver.BrlTerminate();
    });
}

INSTANTIATE_TEST_SUITE_P(Rows, ModularSleep, ::testing::Values("slo64drv", "slo80drv"));

class Sleep : public ::testing::TestWithParam<const char*> {};

TEST_P(Sleep, BlanksAndClosesKeepsTheHostsCellsAndTheWakeUpShowsTheNewest)
{
    SessionRig rig(GetParam());
    rig.Run([&] {
        Start(rig);
        rig.Show({1, 2});
        ASSERT_TRUE(rig.PumpUntil([&] { return rig.display.Text() == rig.Text({1, 2}); }, 1000));
        EXPECT_EQ(rig.driver.BrlSleep(1), 1);
        EXPECT_FALSE(rig.display.PortOpen());
        EXPECT_EQ(rig.display.Text(), rig.Text({})) << "blanked before the port was closed";
        EXPECT_EQ(rig.driver.BrlSleep(1), 1) << "asleep already";
        const uint64_t received = rig.display.BytesReceived();
        rig.Show({3, 4});
        rig.Pump(500);
        EXPECT_EQ(rig.display.BytesReceived(), received) << "the cells wait in the image";
        EXPECT_EQ(rig.driver.BrlSleep(0), 1);
        EXPECT_TRUE(rig.PumpUntil([&] { return rig.display.Text() == rig.Text({3, 4}); }, 3000));
        rig.driver.BrlTerminate();
    });
}

INSTANTIATE_TEST_SUITE_P(OneRowOfEachGeneration, Sleep, ::testing::Values("ska24drv", "sru40drv", "slo64drv"));

// Found by random sessions: the display's own reopen after a resume failed while the watchdog
// was still running, and the watchdog took the device, kept without its port, for an open one.
TEST(ModularPower, AReopenThatFailsWhileTheWatchdogRunsIsLeftToTheWatchdog)
{
    SessionRig rig("slo64drv");
    rig.Run([&] {
        rig.display.Unplug();
        rig.Init();  // the watchdog tries once a second
        rig.driver.BrlSleep(1);
        rig.Pump(100);  // the watchdog leaves the sleeping display alone and waits
        rig.display.Plug();
        rig.driver.BrlSleep(0);  // the wake-up opens the port meanwhile
        rig.Pump(200);
        rig.display.Unplug();
        rig.platform.Window()->OnPowerBroadcast(4);
        rig.platform.Window()->OnPowerBroadcast(6);  // the display's reopen fails
        rig.Pump(2500);
        rig.display.Plug();
        rig.Show({0x66});
        EXPECT_TRUE(rig.PumpUntil([&] { return rig.display.Text() == rig.Text({0x66}); }, 3000));
        rig.driver.BrlTerminate();
    });
}

TEST(ModularQuery, KeyModulesAloneAnswerTheQueryOnceAndTheLineAndLogStayQuiet)
{
    SessionRig rig("slo80drv");
    for (uint16_t type : {0x4180, 0x4190, 0x4191}) rig.display.SetModulePresent(type, false);
    rig.Run([&] {
        rig.Init();
        rig.Show({0x01});
        rig.Pump(200);
        const int lines = rig.LogLines();
        const uint64_t received = rig.display.BytesReceived();
        rig.Pump(10000);
        EXPECT_EQ(rig.display.Queries(), 1u);
        EXPECT_EQ(rig.display.BytesReceived(), received) << "nothing on the line while nothing happens";
        EXPECT_EQ(rig.LogLines(), lines) << "nor in the log";
        rig.driver.BrlTerminate();
    });
}

TEST(ModularQuery, GoesOutOnceAtEveryOpening)
{
    SessionRig rig("slo64drv");
    rig.Run([&] {
        rig.Init();
        rig.Pump(500);
        EXPECT_EQ(rig.display.Queries(), 1u) << "BrlInit";
        rig.driver.BrlSleep(1);
        rig.driver.BrlSleep(0);
        rig.Pump(500);
        EXPECT_EQ(rig.display.Queries(), 2u) << "the wake-up";
        rig.Show({0x01});
        rig.display.Unplug();
        for (uint8_t cell = 2; cell <= 7; ++cell) rig.Show({cell});
        rig.display.Plug();
        EXPECT_TRUE(rig.PumpUntil([&] { return rig.display.Text() == rig.Text({7}); }, 3000));
        rig.Pump(500);
        EXPECT_EQ(rig.display.Queries(), 3u) << "the watchdog's reopening";
        rig.driver.BrlTerminate();
    });
}

TEST(ModularQuery, IsAskedAgainLessOftenUntilTheDisplayAnswers)
{
    SessionRig rig("slo64drv");
    rig.display.IgnoreQueries(true);  // switched on only later
    rig.Run([&] {
        rig.Init();
        rig.Show({0x44});
        rig.Pump(15500);
        // At 0, then after 1, 2, 4 and 8 seconds.
        EXPECT_EQ(rig.display.Queries(), 5u);
        rig.display.IgnoreQueries(false);
        EXPECT_TRUE(rig.PumpUntil([&] { return rig.display.Text() == rig.Text({0x44}); }, 8100));
        rig.driver.BrlTerminate();
    });
}

TEST(ModularQuery, AModuleAnnouncingItselfDoesNotAnswerAQueryThatDidNotGoOut)
{
    SessionRig rig("slo80drv");
    rig.Run([&] {
        rig.display.FailWrites(true);
        rig.Init();  // its query is lost
        rig.display.FailWrites(false);
        rig.display.SetModulePresent(0x4193, false);
        rig.display.SetModulePresent(0x4193, true);  // one module speaks for itself
        rig.Show({0x55});
        EXPECT_TRUE(rig.PumpUntil([&] { return rig.display.Text() == rig.Text({0x55}); }, 3000))
            << "asked again, the braille module answers";
        rig.driver.BrlTerminate();
    });
}

TEST(ModularQuery, AWakeUpWhoseQueryCannotBeWrittenAsksAgainAtTheNextTimer)
{
    // Keys of modules the driver has not heard of are lost: a glitch of the line at the
    // wake-up must not leave them unknown for the second the display is given to answer.
    SessionRig rig("slo64drv");
    rig.Run([&] {
        rig.Init();
        rig.Pump(500);
        rig.driver.BrlSleep(1);
        const uint64_t before = rig.display.Queries();
        rig.display.FailWrites(true);
        rig.driver.BrlSleep(0);
        rig.display.FailWrites(false);
        rig.Pump(3 * SessionRig::kTimerMs);
        EXPECT_EQ(rig.display.Queries(), before + 1);
        ExpectReportedOnce(rig, rig.display.Keys().back());
        rig.driver.BrlTerminate();
    });
}

TEST(ModularQuery, AModuleNotYetKnownThatSendsKeysIsAskedForAtOnce)
{
    // Found by random sessions: a glitch of the line longer than a timer as the port opened lost
    // the query and its second try, and keys pressed within the next second were lost.
    SessionRig rig("slo80drv");
    rig.Run([&] {
        rig.display.FailWrites(true);
        rig.Init();
        rig.Pump(3 * SessionRig::kTimerMs); // the second try is lost as well
        rig.display.FailWrites(false);
        const uint64_t before = rig.display.Queries();
        ExpectReportedOnce(rig, rig.display.Keys().back());
        EXPECT_EQ(rig.display.Queries(), before + 1) << "asked once, at once, not after the wait";
        rig.driver.BrlTerminate();
    });
}

TEST(ModularQuery, QueriesThatCannotBeWrittenCloseThePortAsFailedSendsDo)
{
    // The display has not answered yet, so no module takes the image and only the repeated
    // query writes anything; the line then takes no writes while its reads come back empty,
    // as a port whose far end is gone may do.
    SessionRig rig("slo64drv");
    rig.display.IgnoreQueries(true);
    rig.Run([&] {
        rig.Init();
        rig.Show({0x21});
        rig.display.FailWrites(true);
        rig.Pump(1500);
        EXPECT_EQ(rig.LogCount("Schnittstelle schliessen"), 1) << "the failed queries closed the port";
        rig.Pump(5000);
        EXPECT_LE(rig.LogCount("Schnittstelle schliessen"), 6)
            << "a port that opens but takes no writes is closed about once a second, not at every few timers";
        rig.display.FailWrites(false);
        rig.display.IgnoreQueries(false);
        EXPECT_TRUE(rig.PumpUntil([&] { return rig.display.Text() == rig.Text({0x21}); }, 3000));
        rig.driver.BrlTerminate();
    });
}

// As before: status cells changed alone go out with the next change of the text or BrlRefresh.
TEST(StatusCells, ChangedAloneWaitForTheNextTextChangeOrRefresh)
{
    for (const char* model : {"sru80drv", "slo80drv"}) {
        SCOPED_TRACE(model);
        SessionRig rig(model);
        rig.Run([&] {
            Start(rig);
            rig.Show({0x01});
            const std::vector<uint8_t> first = {1, 2, 3, 4}, second = {5, 6, 7, 8};
            rig.driver.BrlDisplayStatus(first.data(), 4);
            rig.Pump(200);
            EXPECT_EQ(rig.display.Status(), std::vector<uint8_t>(4, 0));
            rig.Show({0x02});
            EXPECT_TRUE(rig.PumpUntil([&] { return rig.display.Status() == first; }, 500));
            rig.driver.BrlDisplayStatus(second.data(), 4);
            rig.Pump(200);
            EXPECT_EQ(rig.display.Status(), first);
            rig.driver.BrlRefresh();
            EXPECT_TRUE(rig.PumpUntil([&] { return rig.display.Status() == second; }, 500));
            rig.driver.BrlTerminate();
        });
    }
}

class FailedReads : public ::testing::TestWithParam<const char*> {};

TEST_P(FailedReads, CountLikeFailedSendsSoAnIdleHostGetsItsDisplayAndKeysBack)
{
    SessionRig rig(GetParam());
    rig.Run([&] {
        Start(rig);
        rig.Show({0x12});
        ASSERT_TRUE(rig.PumpUntil([&] { return rig.display.Text() == rig.Text({0x12}); }, 1000));
        rig.display.Unplug();
        rig.Pump(200);  // nothing written: only the timer's reads fail
        EXPECT_TRUE(rig.driver.IsReconnecting()) << "six failed reads close the port";
        rig.Show({0x13});
        rig.display.Plug();
        EXPECT_TRUE(rig.PumpUntil([&] { return rig.display.Text() == rig.Text({0x13}); }, 3000));
        ExpectReportedOnce(rig, rig.display.Keys().front());
        rig.driver.BrlTerminate();
    });
}

// A reader thread's reads of a removed port fail: they count as a polled port's do.
INSTANTIATE_TEST_SUITE_P(Rows, FailedReads,
                         ::testing::Values("ska24drv", "smo18drv", "sru40drv", "sru80drv", "slo64drv", "slo80drv"));

TEST(FailedReads, OfAPortClosedMeanwhileAreNotCountedForTheNextOne)
{
    SessionRig rig("ska24drv");
    rig.Run([&] {
        rig.Init();
        rig.display.Unplug();
        for (int i = 0; i < 5; ++i) rig.platform.ReadInBackground();  // five failures posted, not yet handled
        rig.driver.BrlSleep(1);
        rig.display.Plug();
        rig.driver.BrlSleep(0);
        rig.platform.DispatchPosted();
        rig.platform.DispatchPortData();
        EXPECT_FALSE(rig.driver.IsReconnecting()) << "the new port has not failed";
        ExpectReportedOnce(rig, {SimulatedDisplay::Group::Keys24, 2});
        rig.driver.BrlTerminate();
    });
}

// Bytes a reader thread read just before its port was closed, and posted to the window, are
// handled after a new port is open: they are not the new display's.
TEST(PortData, OfAPortClosedMeanwhileDoesNotReachTheNextDevice)
{
    SessionRig rig("ska24drv");
    rig.Run([&] {
        rig.Init();
        const SimulatedDisplay::Key key{SimulatedDisplay::Group::Keys24, 3};
        rig.display.Press(key);
        rig.platform.ReadInBackground();  // the press is posted, not yet handled
        rig.driver.BrlSleep(1);
        rig.driver.BrlSleep(0);
        rig.platform.DispatchPosted();
        rig.display.Release(key);
        rig.Pump(100);
        EXPECT_TRUE(rig.keys.empty()) << "the press went to the new port's device";
        ExpectReportedOnce(rig, {SimulatedDisplay::Group::Keys24, 4});
        rig.driver.BrlTerminate();
    });
}

TEST(SupportLog, BrlInitNamesTheDriverItsReleaseGenerationTheDateAndThePort)
{
    const struct {
        const char* model;
        const char* generation;
    } rows[] = {{"ska24drv", "reader-thread"}, {"sru80drv", "polling"}, {"slo64drv", "modular"}};
    for (const auto& row : rows) {
        SessionRig rig(row.model);
        rig.Run([&] {
            rig.Init();
            rig.driver.BrlTerminate();
        });
        const std::string line = std::string("BrlInit: ") + row.model + " " + PRODUCT_VERSION_TEXT + ", " +
                                 std::to_string(8 * sizeof(void*)) + "-bit, " + row.generation +
                                 " generation, 2024-05-17, port " + SimulatedDisplay::kPort;
        EXPECT_EQ(rig.LogCount(line), 1) << line;
    }
}

TEST(SupportLog, APortThatCannotBeOpenedIsLoggedAtTheFirstFailureThenOnceAMinuteWithTheAttemptsSince)
{
    SessionRig rig("ska24drv");
    rig.Run([&] {
        rig.Init("COM7:9600,n,8,1");  // no display there
        const int lines = rig.LogLines();
        rig.Pump(150500);
        // Attempts at 0, 1, 2, ... s: logged at 0, 60 and 120 s.
        EXPECT_EQ(rig.LogCount("Versuch Schnittstelle wieder zu"), 3);
        EXPECT_EQ(rig.LogCount("kann nicht ge\xF6" "ffnet werden"), 3);
        EXPECT_EQ(rig.LogCount(" 59 weitere Versuche seit der letzten Meldung"), 2);
        EXPECT_LE(rig.LogLines() - lines, 3 * 6) << "the lines of three attempts and no more";
        rig.driver.BrlTerminate();
    });
}

TEST(SupportLog, TheReopeningSaysHowManyAttemptsFailedSinceTheLastReport)
{
    SessionRig rig("sru40drv");
    rig.Run([&] {
        rig.display.Unplug();
        rig.Init();
        rig.Pump(5500);  // attempts at 0 (logged), then 1 to 5 s
        rig.display.Plug();
        EXPECT_TRUE(rig.PumpUntil([&] { return rig.LogCount("Schnittstelle wieder ge\xF6" "ffnet") == 1; }, 1500));
        EXPECT_EQ(rig.LogCount(" 5 weitere Versuche seit der letzten Meldung"), 1);
        rig.driver.BrlTerminate();
    });
}

TEST(Watchdog, APortOpenedByAWakeUpAndLostAgainWhileItRunsComesBack)
{
    SessionRig rig("sru40drv");
    rig.Run([&] {
        rig.Init();
        rig.Show({0x01});
        rig.display.Unplug();
        rig.Pump(200);  // failed reads: the watchdog starts
        ASSERT_TRUE(rig.driver.IsReconnecting());
        // A wake-up opens the port while the watchdog waits for its next attempt...
        rig.driver.BrlSleep(1);
        rig.display.Plug();
        rig.driver.BrlSleep(0);
        // ... and it is lost again at once.
        rig.display.Unplug();
        rig.Show({0x02});
        rig.Pump(1500);  // the watchdog finds the port open and shows the image: it fails
        rig.display.Plug();
        EXPECT_TRUE(rig.PumpUntil([&] { return rig.display.Text() == rig.Text({0x02}); }, 3000));
        rig.driver.BrlTerminate();
        EXPECT_EQ(rig.platform.WorkersAlive(), 0);
    });
}

// BrlTerminate gives up the lock while it stops the watchdog: another host thread's call that
// comes then (a wake-up whose port cannot be opened) starts no watchdog and opens no port,
// whichever way the threads run.
TEST(Terminate, AWakeUpFromAnotherThreadMeanwhileLeavesNoWorkerAndNoPortBehind)
{
    for (const char* model : {"ska24drv", "sru40drv", "slo80drv"}) {
        for (uint64_t seed = 1; seed <= 60; ++seed) {
            SCOPED_TRACE(std::string(model) + " seed " + std::to_string(seed));
            SessionRig rig(model, "", seed);
            rig.Run([&] {
                Start(rig);
                rig.driver.BrlSleep(1);
                rig.display.Unplug();
                const SimulatedThreads::Id other = rig.threads.Spawn("other", [&] { rig.driver.BrlSleep(0); });
                rig.driver.BrlTerminate();
                rig.threads.WaitUntil([&] { return rig.threads.Finished(other); });
                rig.display.Plug();
                rig.threads.Sleep(3000);
                EXPECT_EQ(rig.platform.WorkersAlive(), 0);
                EXPECT_FALSE(rig.display.PortOpen());
                rig.platform.StopWorker();  // one that was left would run for ever
            });
        }
    }
}

// The watchdog's open hangs (a port that is switched off): BrlTerminate does not wait for it,
// and the port it opens in the end is closed again, never the driver's.
TEST(Terminate, LeavesAnOpenThatHangsAndThePortItOpensIsClosed)
{
    for (const char* model : {"ska24drv", "sru40drv", "slo80drv"}) {
        SCOPED_TRACE(model);
        SessionRig rig(model);
        rig.Run([&] {
            rig.display.Unplug();
            rig.Init();
            rig.platform.HangOpens(true);
            rig.display.Plug();
            rig.Pump(1500);  // the attempt at one second hangs
            ASSERT_TRUE(rig.driver.IsReconnecting());
            // Switched on at last, five seconds later.
            rig.threads.Spawn("the port", [&] {
                rig.threads.Sleep(5000);
                rig.platform.HangOpens(false);
                rig.platform.ReleaseHungOpens();
            });
            const int64_t started = rig.Now();
            rig.driver.BrlTerminate();
            EXPECT_LE(rig.Now() - started, 2000) << "BrlTerminate waited for the open";
            rig.threads.WaitUntil([&] { return rig.platform.WorkersAlive() == 0; });
            EXPECT_FALSE(rig.display.PortOpen()) << "the port opened after BrlTerminate is closed";
            EXPECT_EQ(rig.driver.Device(), nullptr);
            EXPECT_FALSE(rig.driver.IsReconnecting());
            // The next session is the host's alone.
            Start(rig);
            rig.Show({0x33});
            EXPECT_TRUE(rig.PumpUntil([&] { return rig.display.Text() == rig.Text({0x33}); }, 1000));
            rig.driver.BrlTerminate();
        });
    }
}

// The next session starts while the watchdog of the last one is still in an open that hangs:
// when that open returns, its port is closed and the new session's state is left alone.
TEST(Terminate, AWatchdogLeftInAnOpenDoesNotTouchTheNextSession)
{
    SessionRig rig("ska24drv");
    rig.Run([&] {
        rig.display.Unplug();
        rig.Init();
        rig.platform.HangOpens(true);
        rig.display.Plug();
        rig.Pump(1500);
        rig.driver.BrlTerminate();
        rig.platform.HangOpens(false);
        rig.display.Unplug();
        rig.Init();  // the port is not there: this session's watchdog runs
        ASSERT_TRUE(rig.driver.IsReconnecting());
        rig.platform.ReleaseHungOpens();  // the old watchdog's open fails at last
        rig.Pump(500);
        EXPECT_TRUE(rig.driver.IsReconnecting()) << "the old watchdog ended the new session's reconnect";
        rig.display.Plug();
        rig.Show({0x44});
        EXPECT_TRUE(rig.PumpUntil([&] { return rig.display.Text() == rig.Text({0x44}); }, 3000));
        ExpectReportedOnce(rig, {SimulatedDisplay::Group::Keys24, 1});
        rig.driver.BrlTerminate();
        rig.threads.WaitUntil([&] { return rig.platform.WorkersAlive() == 0; });
    });
}

// The window's thread types a chord that holds Shift down (its keystrokes go out once the lock
// is given up) while another thread's display call is the sixth failed send, which closes the
// port and lets Shift go. Whichever thread gets there first, the press goes out before its
// release: Shift is not left down in Windows.
TEST(Keystrokes, BatchesMadeOnTwoThreadsGoOutInTheOrderTheyWereMade)
{
    using Group = SimulatedDisplay::Group;
    for (uint64_t seed = 1; seed <= 100; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        SessionRig rig("ska24drv", kRandomSessionKeyDefinitions, seed);
        rig.Run([&] {
            rig.Init();
            rig.display.Press({Group::Braille2B, 1});
            rig.display.Press({Group::Braille2B, 2});
            rig.Pump(40);
            rig.display.FailWrites(true);
            for (uint8_t cell = 1; cell <= 5; ++cell) rig.Show({cell});
            rig.display.Release({Group::Braille2B, 2});  // B1&B2: Shift pressed and held
            rig.display.Release({Group::Braille2B, 1});
            const SimulatedThreads::Id other = rig.threads.Spawn("other", [&] { rig.Show({6}); });
            rig.platform.DispatchPortData();
            rig.threads.WaitUntil([&] { return rig.threads.Finished(other); });
            rig.driver.BrlTerminate();
            EXPECT_TRUE(rig.platform.KeysDown().empty());
        });
    }
}

}
