// The modular displays (slo64drv, slo80drv) under Wine against the simulated display: the
// driver finds the modules, shows the image on them, reports their keys through BrlTimer,
// and comes back after an unplug, a sleep or a suspend with the current image.
#include <chrono>
#include <functional>
#include <thread>

#include "WineDriverFixture.h"

using displaysim::DisplayModule;
using displaysim::FrameKind;
using namespace std::chrono_literals;

namespace {

// One row per model, from which the tests take every value that differs between the two. The
// answer of BrlInit packs two counts: the text cells in the low byte and the status cells in the
// next, so slo64drv gives 64 + 4 * 256 = 1088.
struct ModularRow {
    const char* model;
    uint32_t answer;  // of BrlInit
    int textCells;
    uint16_t braille;  // the type of its braille module
};

// GoogleTest finds this overload through the namespace of the type and prints the model in a
// failure message instead of the raw bytes of the struct.
void PrintTo(const ModularRow& row, std::ostream* os) { *os << row.model; }

const ModularRow kRows[] = {
    {"slo64drv", 64 + 4 * 256, 64, 0x4181},
    {"slo80drv", 80 + 4 * 256, 80, 0x4180},
};

// Counts overlapping matches too, because the search goes on one character after each hit: "aa" is
// found twice in "aaa". The tests use it where a log line must come a second time, which LogHas
// can't tell from the first.
std::size_t Count(const std::string& text, const std::string& what)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// Shared base of the row tests, the power tests and the two plain tests at the end. Its waits poll
// with a time limit because driver, host and display run on their own, and an effect may come
// later than the call that caused it.
class ModularTest : public WineDriverTest {
protected:
    // The display behind COM1 and the stand-in calling BrlTimer every 20 ms; BrlInit done.
    displaysim::DisplaySimulator& Start(const ModularRow& row, bool timer = true, Line line = Line::PortSpeed)
    {
        // Log mode and display are set up before the host starts, so that BrlInit already finds
        // both. The last test of the file attaches the display later on purpose.
        SetLogMode(1);
        auto& display = AttachDisplay(1, row.model, line);
        std::vector<std::string> args;
        // Without the timer the host gets no arguments, and a test has to call BrlTimer itself
        // through the "timer" command.
        if (timer) args = {"--timer", "20"};
        StartHost(row.model, args);
        // EXPECT and not ASSERT: GoogleTest's fatal checks return without a value, which a method
        // returning a reference can't do.
        EXPECT_EQ(Init(), row.answer);
        return display;
    }
    // Modules that are not present are skipped, so a module pulled out doesn't hold up the wait.
    // An empty module list counts as done at once.
    static bool AllAcknowledged(displaysim::DisplaySimulator& display)
    {
        return Eventually([&] {
            for (const DisplayModule& m : display.Modules())
                if (m.present && !m.acknowledged) return false;
            return true;
        });
    }
    // Asks first and sleeps afterwards, so a condition that already holds costs no time. With the
    // default of 8 s and 50 ms between tries the condition runs up to about 160 times, so it must
    // not change anything. The steady clock keeps the limit right when the system time is set.
    static bool Eventually(const std::function<bool()>& done, std::chrono::milliseconds timeout = 8000ms)
    {
        auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            if (done()) return true;
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }
    // Searches the whole log again on each try, so a line written earlier in the session satisfies
    // it at once. Use it for a line's first appearance and Count for a repeated one.
    bool LogHas(const std::string& what, std::chrono::milliseconds timeout = 8000ms)
    {
        return Eventually([&] { return ReadLog().find(what) != std::string::npos; }, timeout);
    }
    // The text cells (and status cells) as the display shows them.
    static std::vector<uint8_t> Shown(const ModularRow& row, std::initializer_list<uint8_t> text,
                                      std::initializer_list<uint8_t> status = {})
    {
        // Zeros stand for the cells the caller doesn't name. For slo64drv with text {1, 3, 9} the
        // result has 68 cells: 0 to 2 hold the text, 64 to 67 the status. The caller may give at
        // most four status cells, as the copy has no check of its own.
        std::vector<uint8_t> cells(static_cast<std::size_t>(row.textCells + 4), 0);
        std::copy(text.begin(), text.end(), cells.begin());
        std::copy(status.begin(), status.end(), cells.begin() + row.textCells);
        return cells;
    }
};

class ModularRowTest : public ModularTest, public ::testing::WithParamInterface<ModularRow> {};

TEST_P(ModularRowTest, FindsTheModulesAndShowsTextAndStatusCellsOnThem)
{
    const ModularRow& row = GetParam();
    auto& display = Start(row);
    ASSERT_TRUE(display.WaitForFrames(FrameKind::ModuleQuery, 1));
    // Takes the front frame and not just some query, so nothing else may have been recorded ahead
    // of it.
    EXPECT_EQ(display.Frames().front().wire, (std::vector<uint8_t>{0x1B, 0x50, 0x05, 0, 0, 0, 0, 0x04}));
    ASSERT_TRUE(AllAcknowledged(display));

    Command("status 0A 0B 0C 0D", "BrlDisplayStatus");
    EXPECT_EQ(Command("display 01 03 09", "BrlDisplay"), "BrlDisplay 1");
    ASSERT_TRUE(display.WaitForCells(Shown(row, {0x01, 0x03, 0x09}, {0x0A, 0x0B, 0x0C, 0x0D})));

    // In one refresh the status module gets the four cells behind the text first, then its own.
    display.ResetCounters();
    // The counters were reset just before, so the frames looked at below come from this refresh
    // and not from the image shown above.
    Command("refresh", "BrlRefresh");
    // The status module gets two blocks in one refresh, hence one frame more than there are
    // modules with cells: 4 frames for 80 cells, 3 for 64.
    const std::size_t modulesWithCells = row.textCells == 80 ? 3 : 2;
    ASSERT_TRUE(display.WaitUntil([&](const displaysim::DisplayState& s) {
        return s.FrameCount(FrameKind::ModuleCells) >= modulesWithCells + 1;
    }));
    std::vector<std::vector<uint8_t>> toStatus;
    for (const auto& frame : display.Frames())
        if (frame.kind == FrameKind::ModuleCells && frame.moduleType == 0x4190) toStatus.push_back(frame.payload);
    // The first block is all zeros because the image above has only three cells, which leaves the
    // four behind the text empty. The order of the two blocks matters: swapped, the status cells
    // would end up blank.
    EXPECT_EQ(toStatus, (std::vector<std::vector<uint8_t>>{{0, 0, 0, 0}, {0x0A, 0x0B, 0x0C, 0x0D}}));
    EXPECT_EQ(display.Frames().front().moduleType, row.braille);
}

TEST_P(ModularRowTest, KeysStepsAndRoutingKeysReachTheHost)
{
    const ModularRow& row = GetParam();
    auto& display = Start(row);
    ASSERT_TRUE(AllAcknowledged(display));
    // The data block of the braille module differs by model: 18 bytes with the key bits looked at
    // here in byte 7 for 80 cells, 15 bytes and byte 6 for 64.
    const int length = row.textCells == 80 ? 18 : 15;
    const int keyB = row.textCells == 80 ? 7 : 6;

    display.ModuleRoute(5);
    EXPECT_EQ(NextKey(), "JFWKEYFUNC 0x80000081 5");
    // The last cell is the upper end of the range: the routing number counts from 1 and reaches 64
    // or 80 itself.
    display.ModuleRoute(row.textCells);
    EXPECT_EQ(NextKey(), "JFWKEYFUNC 0x80000081 " + std::to_string(row.textCells));

    // Two steps back arrive as two separate reports of the same code, not as one report with a
    // count.
    display.ModuleSteps(1, -2);
    EXPECT_EQ(NextKey(), "JFWKEYFUNC 0x80000023 0");
    EXPECT_EQ(NextKey(), "JFWKEYFUNC 0x80000023 0");

    std::vector<uint8_t> data(static_cast<std::size_t>(length), 0);
    data[0] = 0x04;  // key byte B
    // 0x05 sets bits 0 and 2, two keys held together. Once the next block clears them, the host
    // gets a single report with both numbers in its low bytes: 01 and 03 in 0x80000103.
    data[static_cast<std::size_t>(keyB)] = 0x05;
    display.SendModuleData(row.braille, data);
    data[static_cast<std::size_t>(keyB)] = 0x00;
    display.SendModuleData(row.braille, data);
    EXPECT_EQ(NextKey(), "JFWKEYFUNC 0x80000103 0");

    display.SendModuleData(0x4190, {0x02, 0x00, 0x01});
    display.SendModuleData(0x4190, {0x02, 0x00, 0x00});
    // 0x3D is 61, the number the log line checked below names as released.
    EXPECT_EQ(NextKey(), "JFWKEYFUNC 0x8000003D 0");
    // Each action must be reported once: anything still queued here would be a key reported twice
    // or one nobody pressed.
    EXPECT_TRUE(RemainingKeys().empty());
    EXPECT_NE(ReadLog().find("JFW Key 61 released"), std::string::npos);
}

TEST_P(ModularRowTest, ImageShownOnceTheModulesHaveAnnouncedThemselves)
{
    const ModularRow& row = GetParam();
    // No timer, so that the image below is sent while the driver still doesn't know the modules. A
    // running timer could read their answer first and hide the case.
    auto& display = Start(row, false);
    ASSERT_TRUE(display.WaitForFrames(FrameKind::ModuleQuery, 1));
    // The image goes out before the driver has read the display's answer.
    Command("display 07", "BrlDisplay");
    // Up to five timer calls, 50 ms apart, ending early once the image is there. The test doesn't
    // send the image again, so the driver has to bring it out itself after it learns of the
    // modules.
    for (int i = 0; i < 5 && display.Cells() != Shown(row, {0x07}); ++i) {
        std::this_thread::sleep_for(50ms);
        Command("timer", "BrlTimer");
    }
    EXPECT_TRUE(display.WaitForCells(Shown(row, {0x07}), 1000ms));
}

TEST_P(ModularRowTest, ModulesLeavingAndArriving)
{
    const ModularRow& row = GetParam();
    auto& display = Start(row);
    ASSERT_TRUE(AllAcknowledged(display));
    Command("status 0F", "BrlDisplayStatus");
    Command("display 01", "BrlDisplay");
    ASSERT_TRUE(display.WaitForCells(Shown(row, {0x01}, {0x0F})));

    const char* ack = "Module ID 4190 Serial 201 sending ACK";
    display.SetModulePresent(0x4190, false);
    // The start has already logged this line once, so the second one belongs to the removal.
    // Resetting the counters only after it keeps frames from before the return out of the check
    // below.
    ASSERT_TRUE(Eventually([&] { return Count(ReadLog(), ack) == 2; })) << "the removal is acknowledged";
    display.ResetCounters();
    display.SetModulePresent(0x4190, true);
    ASSERT_TRUE(AllAcknowledged(display));
    // The module that came back shows the status cells without a change of the image.
    EXPECT_TRUE(Eventually([&] {
        // The 0F in the payload tells the status cells from the other block this module gets, the
        // four cells behind the text, which are zero with this image.
        for (const auto& frame : display.Frames())
            if (frame.kind == FrameKind::ModuleCells && frame.moduleType == 0x4190
                && frame.payload == std::vector<uint8_t>{0x0F, 0, 0, 0})
                return true;
        return false;
    }));
    // One arrival at the start and one at the return; the removal must not be logged as an
    // arrival.
    EXPECT_EQ(Count(ReadLog(), "Module Arrival ID 4190 SN 201"), 2u);
}

TEST_P(ModularRowTest, UnpluggedTheSixthFailedSendClosesAndReplugShowsTheImage)
{
    const ModularRow& row = GetParam();
    auto& display = Start(row);
    ASSERT_TRUE(AllAcknowledged(display));
    ShowCell(1);
    ASSERT_TRUE(display.WaitForCells(Shown(row, {1})));

    // The line runs at the port's speed here, so the image just shown is given time to leave
    // before the cable goes.
    WaitForFreeLine();
    display.Unplug();
    // Failed sends count, and so do the timer's reads of the dead port (the handle is asked
    // while the line is silent): the sixth failure closes the port at the latest.
    int failedSends = 0;
    // Shows cells 2 to 7, six sends at most, and stops at the first answer other than 0. Each
    // image differs from the one before.
    for (int i = 2; i <= 7 && ShowCell(i) == "BrlDisplay 0"; ++i) ++failedSends;
    EXPECT_LE(failedSends, 6);
    EXPECT_TRUE(LogHas("CPeltoBrailleDriver::CloseDevice running"));
    // The log holds single-byte characters, F6 being the o umlaut. The literal is split after it
    // because a hex escape takes in every hex digit that follows, and "ff" would become part of
    // it.
    ASSERT_TRUE(LogHas("Versuch Schnittstelle wieder zu \xF6" "ffnen"));
    // Shown while the port is closed, and not repeated after the replug. It can reach the display
    // only if the driver keeps the host's last image and sends it when the port is open again.
    ShowCell(8);

    display.ResetCounters();
    display.Plug();
    ASSERT_TRUE(LogHas("Schnittstelle wieder ge\xF6" "ffnet Zeit: "));
    EXPECT_TRUE(display.WaitForFrames(FrameKind::ModuleQuery, 1));
    EXPECT_TRUE(display.WaitForCells(Shown(row, {8})));
    display.ModuleRoute(2);
    EXPECT_EQ(NextKey(), "JFWKEYFUNC 0x80000081 2");
}

TEST_P(ModularRowTest, SleepClosesThePortAndWakeUpFindsTheModulesAgain)
{
    const ModularRow& row = GetParam();
    auto& display = Start(row);
    ASSERT_TRUE(AllAcknowledged(display));
    ShowCell(4);
    ASSERT_TRUE(display.WaitForCells(Shown(row, {4})));

    EXPECT_EQ(BrlSleep(1), "BrlSleep 1");
    // Going to sleep must blank the display, status cells included, and not just stop sending to
    // it.
    EXPECT_TRUE(display.WaitForCells(Shown(row, {})));
    display.ResetCounters();
    EXPECT_EQ(BrlSleep(0), "BrlSleep 1");
    ASSERT_TRUE(AllAcknowledged(display));
    ShowCell(5);
    EXPECT_TRUE(display.WaitForCells(Shown(row, {5})));
    std::string log = ReadLog();
    // Each line is searched from the start of the log, so this checks that they are there but not
    // their order. The power tests below check the order as well.
    for (const char* line : {"CPeltoBrailleDriver::Sleep GotoSleep", "CPeltoSerialDevice::PpDeviceSleep : terminating Device",
                             "CPeltoBrailleDriver::Sleep Wakeup", "CPeltoSerialDevice::PpDeviceSleep : initializing device",
                             "Init PP Device (Query Status)"})
        EXPECT_NE(log.find(line), std::string::npos) << line;
    EXPECT_EQ(BrlTerminate(), "BrlTerminate 0");
    EXPECT_TRUE(LogHas("BrlTerminate Entry"));
}

// The generator makes the model part of the test's name. GoogleTest allows only letters, digits
// and underscores there, and each name once.
INSTANTIATE_TEST_SUITE_P(Rows, ModularRowTest, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<ModularRow>& info) { return info.param.model; });

// Events and answers run in parallel: the test reads answers[i] for events[i], so both lists need
// the same length.
struct PowerCase {
    const char* name;
    std::vector<const char*> events;   // power commands, in order
    std::vector<const char*> answers;  // their answers
    std::vector<const char*> logLines; // in the log, in this order
    bool reopened;                     // the display is asked for its modules again
};

void PrintTo(const PowerCase& c, std::ostream* os) { *os << c.name; }

// Numbers are the Windows power events named in the log lines. Only the suspend query (0) is
// answered with 1, the others with 0. The critical resume closes and reopens the port within one
// event, as no suspend came before it.
const PowerCase kPowerCases[] = {
    {"query-suspend, resume", {"power 0", "power 7"}, {"power 0 1", "power 7 0"},
     {"PWR: PBT_APMQUERYSUSPEND -> Sleep", "CPeltoSerialDevice::PpDeviceSetPowerState : terminating Device",
      "PWR: PBT_APMRESUMESUSPEND -> Wakeup", "CPeltoSerialDevice::PpDeviceSetPowerState  : initializing device",
      "Init PP Device (Query Status)"},
     true},
    {"suspend, resume", {"power 4", "power 7"}, {"power 4 0", "power 7 0"},
     {"PWR: PBT_APMSUSPEND -> Sleep", "PWR: PBT_APMRESUMESUSPEND -> Wakeup"}, true},
    {"query-suspend cancelled", {"power 0", "power 2"}, {"power 0 1", "power 2 0"},
     {"PWR: PBT_APMQUERYSUSPEND -> Sleep", "PWR: PBT_APMQUERYSUSPENDFAILED -> Wakeup"}, true},
    {"critical resume alone", {"power 6"}, {"power 6 0"},
     {"PWR: PBT_APMRESUMECRITICAL -> Sleep", "PWR: PBT_APMRESUMECRITICAL -> Wakeup"}, true},
    {"resume without a suspend does nothing", {"power 7"}, {"power 7 0"}, {"PWR: PBT_APMRESUMESUSPEND"}, false},
};

class ModularPowerTest : public ModularTest, public ::testing::WithParamInterface<PowerCase> {};

TEST_P(ModularPowerTest, PowersTheDisplayDownAndUp)
{
    const PowerCase& c = GetParam();
    // Which events close and reopen the port: the line's time would only slow the five cases.
    auto& display = Start(kRows[0], true, Line::Instant);
    ASSERT_TRUE(AllAcknowledged(display));
    ShowCell(3);
    ASSERT_TRUE(display.WaitForCells(Shown(kRows[0], {3})));
    display.ResetCounters();
    for (std::size_t i = 0; i < c.events.size(); ++i) EXPECT_EQ(Command(c.events[i], "power"), c.answers[i]);
    if (c.reopened) {
        EXPECT_TRUE(display.WaitForFrames(FrameKind::ModuleQuery, 1));
        EXPECT_TRUE(AllAcknowledged(display));
        // The image the host showed before comes back by itself.
        EXPECT_TRUE(Eventually([&] {
            // The test shows cell 3 before the counters are reset and not afterwards, so a block
            // that starts with it was sent again by the driver.
            for (const auto& frame : display.Frames())
                if (frame.kind == FrameKind::ModuleCells && frame.moduleType == kRows[0].braille
                    && frame.payload.at(0) == 3)
                    return true;
            return false;
        }));
        ShowCell(6);
        EXPECT_TRUE(display.WaitForCells(Shown(kRows[0], {6})));
    } else {
        // Proving that nothing happens takes a fixed wait: 300 ms are about 15 timer calls in
        // which a query could have gone out.
        std::this_thread::sleep_for(300ms);
        EXPECT_EQ(display.FrameCount(FrameKind::ModuleQuery), 0u);
    }
    std::string log = ReadLog();
    std::size_t at = 0;
    for (const char* line : c.logLines) {
        // Starts at the previous match, so the lines must come in the listed order with others
        // allowed in between. The search does not step past that match, so the same text twice in
        // a row would be satisfied by one line.
        at = log.find(line, at);
        EXPECT_NE(at, std::string::npos) << line;
        if (at == std::string::npos) break;
    }
}

// No name generator here: the case names hold spaces and commas, which a test name can't. The
// tests are numbered, and PrintTo shows the name.
INSTANTIATE_TEST_SUITE_P(Events, ModularPowerTest, ::testing::ValuesIn(kPowerCases));

// Suspend and sleep each keep the port closed on their own. The resume comes first here and must
// not open it, as the host's sleep still holds; BrlSleep(0) then ends the last reason.
TEST_F(ModularTest, SleepDuringAPowerDownOpensThePortOnlyWhenBothAreOver)
{
    auto& display = Start(kRows[1]);
    ASSERT_TRUE(AllAcknowledged(display));
    EXPECT_EQ(Command("power 4", "power"), "power 4 0");
    EXPECT_EQ(BrlSleep(1), "BrlSleep 1");
    display.ResetCounters();
    EXPECT_EQ(Command("power 7", "power"), "power 7 0");
    std::this_thread::sleep_for(400ms);
    EXPECT_EQ(display.FrameCount(FrameKind::ModuleQuery), 0u) << "still asleep: the port stays closed";
    EXPECT_EQ(BrlSleep(0), "BrlSleep 1");
    EXPECT_TRUE(display.WaitForFrames(FrameKind::ModuleQuery, 1));
    EXPECT_TRUE(AllAcknowledged(display));
}

TEST_F(ModularTest, ASleepBeforeThePortWasEverOpenedIsRememberedUntilTheWakeUp)
{
    SetLogMode(1);
    StartHost("slo64drv", {"--timer", "20"});
    // The answer is the same 1088 as with a display attached, so the host can't tell from it
    // whether the port was opened.
    EXPECT_EQ(Init(), 64u + 4 * 256);  // no display behind COM1 yet: the watchdog tries
    EXPECT_EQ(BrlSleep(1), "BrlSleep 1");
    auto& display = AttachDisplay(1, "slo64drv");
    // Long enough for the watchdog to have tried the port more than once if the sleep had been
    // forgotten. The check asks for no bytes at all, which is stricter than counting queries.
    std::this_thread::sleep_for(2500ms);
    EXPECT_TRUE(display.ReceivedBytes().empty()) << "asleep: the port stays closed";
    EXPECT_EQ(BrlSleep(0), "BrlSleep 1");
    ASSERT_TRUE(AllAcknowledged(display));
    ShowCell(5);
    EXPECT_TRUE(display.WaitForCells(Shown(kRows[0], {5})));
    EXPECT_NE(ReadLog().find("CPeltoBrailleDriver::Sleep GotoSleep"), std::string::npos);
    EXPECT_EQ(BrlTerminate(), "BrlTerminate 0");
}

} // namespace
