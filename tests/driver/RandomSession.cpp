#include "RandomSession.h"

#include <algorithm>
#include <cstdio>

#include "DriverLog.h"
#include "DriverLogCapture.h"
#include "DriverSession.h"
#include "LifecycleModel.h"
#include "SimulatedDisplay.h"
#include "SimulatedPlatform.h"
#include "SimulatedThreads.h"

const char* const kRandomSessionKeyDefinitions =
    "[VkeyMapping]\n1=B1\n2=B2\n3=B3\n4=B4\n5=B5\n6=B6\n7=B7\n8=B8\n"
    "[KeyDefine.global]\n"
    "B1=VK_A\n"
    "B2=UC_0x62\n"
    "B1&B2=VK_SHIFT.P\n"
    "B3=VK_SHIFT.R\n"
    "B4&B5=VK_CONTROL.P,VK_C\n"
    "B6=VK_CONTROL.R\n"
    "B7&B8=VK_MENU.P,VK_MENU.R\n";

namespace {

constexpr int kTimerMs = 20;
// The host's timer over the long quiet stretches: slower, as some hosts call it.
constexpr int kStretchTimerMs = 100;
// From the end of the host's last change until its image must be on the display: a lost port
// is tried again once a second, a modular display is asked again for its modules after a
// second, and the answer is read at the next timer.
constexpr int64_t kImageDueMs = 3000;
// Log lines allowed over a quiet stretch of the settled session, and over two minutes with the
// cable out (the first failed attempt, one report a minute, the reopening).
constexpr int64_t kQuietStretchMs = 60000;
constexpr std::size_t kQuietLines = 10;
constexpr int64_t kUnpluggedStretchMs = 125000;
constexpr std::size_t kUnpluggedLines = 40;
// Far more than a session takes; a session still running then waits for what never comes.
constexpr int64_t kSessionLimitMs = 30 * 60 * 1000;

class Run;
Run* running = nullptr;
int JFW_STDCALL HostKey(uint32_t code, uint32_t routing);

std::string Hex(const std::vector<uint8_t>& bytes, std::size_t shown = 6)
{
    std::string text;
    char hex[4];
    for (std::size_t i = 0; i < bytes.size() && i < shown; ++i) {
        std::snprintf(hex, sizeof hex, i ? " %02X" : "%02X", bytes[i]);
        text += hex;
    }
    if (bytes.size() > shown) text += " ..";
    return text;
}

class Run {
public:
    Run(const ModelInfo& model, uint64_t seed)
        : model(model),
          seed(seed),
          threads(seed, [this](const std::string& what) { Stuck(what); }),
          display(model),
          platform(threads, display, model.brailleKeyboard ? kRandomSessionKeyDefinitions : ""),
          driver(platform, model),
          lifecycle(display.Modular())
    {
    }

    RandomSessionResult Go()
    {
        const int logMode = LogMode;
        LogMode = 1;
        DriverLogCapture::Messages().clear();
        running = this;
        platform.OnLockEdge([this](bool taken) { LockEdge(taken); });
        platform.OnFailureDispatched([this](uint64_t port) { FailureDispatched(port); });
        display.ObserveLine([this](const SimulatedDisplay::LineEvent& event) { OnLine(event); });
        ChooseLine();
        if (Chance(50)) {
            // Input the reader thread posted meanwhile comes in a call inside the waiting one.
            result.trace.push_back("window pumps while the driver waits");
            platform.DispatchWhileWaiting(true);
        }
        window = threads.Spawn("A", [this] { WindowThread(); });
        other = threads.Spawn("B", [this] { OtherThread(); });
        user = threads.Spawn("D", [this] { DisplayThread(); });
        threads.Run(kSessionLimitMs);
        platform.OnLockEdge(nullptr);
        platform.OnFailureDispatched(nullptr);
        display.ObserveLine(nullptr);
        running = nullptr;
        LogMode = logMode;
        if (!result.passed) result.log = DriverLogCapture::Messages();
        result.virtualMs = threads.Now();
        return result;
    }

    void OnKey(uint32_t code, uint32_t routing)
    {
        const uint64_t readEvent = display.ReadEvent();
        Note("JFWKEYFUNC " + HexWord(code) + " " + std::to_string(routing));
        // A host whose callback calls the driver from another thread would hang.
        if (platform.LockHeldHere()) Fail("a key callback came while the driver lock was held");
        reports.push_back({code, routing});
        std::vector<int> indexes;
        for (int shift = 24; shift >= 0; shift -= 8) {
            int byte = static_cast<int>((code >> shift) & 0xFF);
            if (shift == 24) {
                // Bit 31 marks the word: the top byte is known only up to its own bit 7, so
                // 81 and 82 there may be key 1 or 2 as well.
                byte &= 0x7F;
                if (byte == 0x01 || byte == 0x02) continue;
            }
            if (byte == 0) continue;
            if (byte == 0x82) return Fail("a key the display has none of (" + HexWord(code) + ")");
            if (byte == 0x81) continue;  // the routing number names the highest of them
            indexes.push_back(byte);
        }
        if (routing != 0) indexes.push_back(128 + static_cast<int>(routing));
        for (int index : indexes)
            if (!display.ExplainsReport(index, readEvent))
                return Fail("key " + std::to_string(index) +
                            " reported, but the display has neither pressed it since nor held it since it was last reported");
    }

private:
    // --- Bookkeeping ---

    int Random(int n) { return static_cast<int>(threads.Random()() % static_cast<uint64_t>(n)); }
    bool Chance(int percent) { return Random(100) < percent; }
    bool Polled() const { return !driver.Policy().ReadsInBackground(); }

    static std::string HexWord(uint32_t value)
    {
        char text[16];
        std::snprintf(text, sizeof text, "0x%08X", value);
        return text;
    }

    void Note(const std::string& what)
    {
        result.trace.push_back("t=" + std::to_string(threads.Now()) + " " + threads.Name(threads.Current()) + ": " + what);
    }

    void Fail(const std::string& what)
    {
        if (!result.passed) return;
        result.passed = false;
        result.failure = what + " (t=" + std::to_string(threads.Now()) + ")";
        Note("FAILED: " + what);
    }

    void Stuck(const std::string& what)
    {
        Fail(what);
        std::fprintf(stderr, "%s\n", ReplayHint(model, seed).c_str());
        for (const std::string& line : result.trace) std::fprintf(stderr, "  %s\n", line.c_str());
    }

    // --- The lifecycle model, told every step as the driver takes it ---

    LifecycleModel::View See(bool withKeys = false)
    {
        LifecycleModel::View view;
        view.plugged = display.Plugged();
        view.connection = display.Connection();
        view.watchdog = platform.WorkerActive();
        view.now = threads.Now();
        view.frameWaiting = driver.FrameWaiting();
        if (withKeys)
            for (int k = 0; k < 256; ++k) view.keys[static_cast<std::size_t>(k)] = driver.IsKeyPressed(k) != 0;
        return view;
    }

    // The lifecycle model's verdict. It follows the lifecycle calls of the window's thread, so
    // it has no say in the sessions whose other thread sleeps and terminates too.
    void Expect(const std::string& failure)
    {
        if (!failure.empty() && !lifecycleOnBothThreads) Fail(failure);
    }

    bool OnWorker() const
    {
        const SimulatedThreads::Id me = threads.Current();
        return me != window && me != other && me != user;
    }

    void LockEdge(bool taken)
    {
        if (taken) lifecycle.StepBegins();
        if (threads.Current() == window) {
            if (taken) {
                // A failed read of the reader thread counts as the window takes it in.
                for (const SimulatedDisplay::LineEvent& event : readFailures) Expect(lifecycle.OnLine(event, false, See()));
                readFailures.clear();
                lifecycle.Locked(See(sleepCall));
            } else {
                Expect(lifecycle.Unlocking(See(sleepCall)));
            }
        }
        if (!taken) {
            lifecycle.StepEnds();
            Expect(lifecycle.Between(See()));
        }
    }

    void OnLine(const SimulatedDisplay::LineEvent& event)
    {
        // A failed read of the reader thread counts as the window hands it to the driver
        // (FailureDispatched).
        if (event.kind == SimulatedDisplay::LineEvent::Kind::ReadFailed && !Polled()) return;
        Expect(lifecycle.OnLine(event, OnWorker(), See()));
    }

    void FailureDispatched(uint64_t port)
    {
        SimulatedDisplay::LineEvent event;
        event.kind = SimulatedDisplay::LineEvent::Kind::ReadFailed;
        event.port = port;
        // Handed on while the window's thread holds the lock (it pumps inside a write that
        // waits): the driver takes it in now. Otherwise once the window takes the lock.
        if (platform.LockHeldHere())
            Expect(lifecycle.OnLine(event, false, See()));
        else
            readFailures.push_back(event);
    }

    // After every step of the host or the display: what must hold at any moment.
    // The line behind the port: instant, or 9600 to 115200 baud through one of the transports.
    // A session on a line with a speed costs about twice the time of one on an instant line:
    // one in three, so that the test command stays affordable.
    void ChooseLine()
    {
        static const int kBauds[] = {9600, 19200, 38400, 57600, 115200};
        if (!Chance(33)) {
            result.trace.push_back("line instant");
            return;
        }
        const int baud = kBauds[Random(5)];
        const auto transport = static_cast<SimulatedDisplay::Transport>(Random(3));
        result.trace.push_back("line " + std::to_string(baud) + " baud, " + SimulatedDisplay::Name(transport));
        display.SetLine(static_cast<uint32_t>(10000000 / baud), transport, [this] { return threads.Now(); },
                        [this](int64_t ms) {
                            threads.Sleep(ms);
                            platform.Waited();
                        });
        // The longest refresh: a Sorn frame with every cell doubled, or a module's blocks.
        frameMs = ((2 * (model.textCells + model.statusCells) + 40) * static_cast<int64_t>(display.CharacterUs()) + 999) / 1000;
    }

    // While the host's window thread dispatches its messages every period: a frame that waits
    // goes out within two frame times of the line being free.
    void CheckWaitingFrame(int64_t pumpedSince, int64_t period)
    {
        if (!driver.FrameWaiting() || frameMs == 0) return;
        const int64_t freeMs = std::max((display.LineFreeUs() + 999) / 1000, pumpedSince);
        if (threads.Now() - freeMs > 2 * frameMs + period)
            Fail("a changed image still waits " + std::to_string(threads.Now() - freeMs) + " ms after the line became free");
    }

    void Check()
    {
        if (asleep && display.FramesWithContent() > framesWhenAsleep) Fail("the display shows cells while the host has it asleep");
        if (platform.WorkersAlive() > 1) Fail("more than one worker");
        if (platform.InjectedUnderLock()) Fail("keystrokes injected while the driver lock was held");
    }

    // --- The host's calls ---

    std::vector<uint8_t> SomeCells(int count)
    {
        std::vector<uint8_t> cells(static_cast<std::size_t>(count), 0);
        for (uint8_t& cell : cells)
            if (Chance(30)) cell = static_cast<uint8_t>(Random(256));
        return cells;
    }

    void Display(std::vector<uint8_t> cells)
    {
        Note("BrlDisplay " + Hex(cells));
        text = cells;
        text.resize(static_cast<std::size_t>(model.textCells), 0);
        const int64_t called = threads.Now();
        driver.BrlDisplay(cells.data(), static_cast<int32_t>(cells.size()));
        // The wire holds the host no longer than a frame in flight plus the one frame another
        // call sends at once (a blanking frame, a UART completing its write when the bytes have
        // left); a resume waits for the display without the lock.
        const int64_t bound = 2 * frameMs + 1;
        if (threads.Now() - called > bound)
            Fail("BrlDisplay held the host " + std::to_string(threads.Now() - called) + " ms");
        Check();
    }

    void Timer()
    {
        const int64_t began = threads.Now();
        driver.BrlTimer();
        Expect(lifecycle.TimerCalled(began, threads.Now()));
    }

    void Status(std::vector<uint8_t> cells)
    {
        Note("BrlDisplayStatus " + Hex(cells));
        status = cells;
        status.resize(static_cast<std::size_t>(model.statusCells), 0);
        driver.BrlDisplayStatus(cells.data(), static_cast<int32_t>(cells.size()));
        Check();
    }

    void Clear()
    {
        Note("BrlClear");
        text.assign(static_cast<std::size_t>(model.textCells), 0);
        status.assign(static_cast<std::size_t>(model.statusCells), 0);
        driver.BrlClear();
        Check();
    }

    void Sleep(int goToSleep)
    {
        Note(goToSleep ? "BrlSleep 1" : "BrlSleep 0");
        // Calls of two threads take effect in the order they take the lock: the display may
        // light up from the moment a wake-up is called until every one has returned.
        if (!goToSleep) {
            asleep = false;
            ++wakesUnderWay;
        }
        const bool stepped = threads.Current() == window;  // the model follows the window's thread
        if (stepped) {
            lifecycle.Call(LifecycleModel::Step::Sleep, goToSleep);
            sleepCall = true;
        }
        driver.BrlSleep(goToSleep);
        if (stepped) {
            sleepCall = false;
            Expect(lifecycle.Returned(See()));
        }
        if (!goToSleep) --wakesUnderWay;
        // A sleep that came before BrlInit (from the other thread) is not one.
        const bool nowAsleep = wakesUnderWay == 0 && driver.IsSleeping();
        if (nowAsleep && !asleep) framesWhenAsleep = display.FramesWithContent();
        asleep = nowAsleep;
        Check();
    }

    // Now and then the host is set up for a port that has no display.
    void Init(bool rightPort = false)
    {
        portWrong = !rightPort && Chance(5);
        const char* port = portWrong ? "COM7:9600,n,8,1" : SimulatedDisplay::kPort;
        Note(std::string("BrlInit ") + port);
        asleep = false;
        lifecycle.Call(LifecycleModel::Step::Init, 0, !portWrong);
        driver.BrlInit(port, HostKey);
        Expect(lifecycle.Returned(See()));
        inSession = true;
        Check();
    }

    void Terminate()
    {
        Note("BrlTerminate");
        asleep = false;
        const bool stepped = threads.Current() == window;
        if (stepped) lifecycle.Call(LifecycleModel::Step::Terminate, 0);
        driver.BrlTerminate();
        if (stepped) Expect(lifecycle.Returned(See()));
        inSession = false;
        if (platform.WorkersAlive() != 0) Fail("a worker outlives BrlTerminate");
        if (display.PortOpen()) Fail("a port is open after BrlTerminate");
        Check();
    }

    void Power(unsigned event)
    {
        if (!platform.Window()) return;
        Note("power " + std::to_string(event));
        lifecycle.Call(LifecycleModel::Step::Power, static_cast<int>(event));
        platform.Window()->OnPowerBroadcast(event);
        Expect(lifecycle.Returned(See()));
        if (event == 0 || event == 4) suspended = true;
        if (event == 2 || event == 6 || event == 7) suspended = false;
        Check();
    }

    // What the host's window thread and its timer do for a while.
    void Pump(int64_t ms, int64_t period = kTimerMs)
    {
        const int64_t since = threads.Now();
        const int64_t until = since + ms;
        while (threads.Now() < until) {
            platform.DispatchWake();
            if (Polled())
                Timer();
            else
                platform.DispatchPortData();
            CheckWaitingFrame(since, period);
            Check();
            threads.Sleep(period);
        }
    }

    // --- The threads ---

    void WindowThread()
    {
        Init();
        // A power event sequence under way: the rest of it comes in later steps.
        std::vector<unsigned> powerSteps;
        static const std::vector<std::vector<unsigned>> kPowerSequences = {
            {0, 7}, {4, 7}, {0, 4, 7}, {0, 2}, {6}, {7}, {4, 6}};
        for (int step = 0; step < 30 && result.passed; ++step) {
            const int pick = Random(100);
            if (!inSession) {
                threads.Sleep(Random(300));
                Init();
            } else if (pick < 35) {
                Pump(kTimerMs * (1 + Random(10)));
            } else if (pick < 45) {
                if (powerSteps.empty()) powerSteps = kPowerSequences[static_cast<std::size_t>(Random(7))];
                Power(powerSteps.front());
                powerSteps.erase(powerSteps.begin());
            } else if (pick < 53) {
                Sleep(Random(2));
            } else if (pick < 57) {
                Terminate();
            } else if (pick < 65) {
                Display(SomeCells(1 + Random(model.textCells + 4)));
            } else if (pick < 68) {
                driver.BrlRefresh();
            } else {
                threads.Sleep(Random(120));
            }
        }
        // The rest of the session waits for the other thread and the display to be done, the
        // host's timer going on meanwhile (a display that does not answer is asked again).
        auto othersDone = [this] { return threads.Finished(other) && threads.Finished(user); };
        while (inSession && result.passed && !othersDone()) Pump(kStretchTimerMs, kStretchTimerMs);
        threads.WaitUntil(othersDone, SimulatedThreads::kNever, "the other threads");
        Settle();
        if (inSession) Terminate();  // also after a failure: no watchdog is left running
    }

    void OtherThread()
    {
        for (int step = 0; step < 25 && result.passed; ++step) {
            const int pick = Random(100);
            if (pick < 45) {
                Display(SomeCells(1 + Random(model.textCells + 4)));
            } else if (pick < 55) {
                Status(SomeCells(Random(model.statusCells + 2)));
            } else if (pick < 60) {
                Clear();
            } else if (pick < 65) {
                Note("BrlRefresh");
                driver.BrlRefresh();
                Check();
            } else if (pick < 80 && Polled()) {
                Timer();
                Check();
            } else if (pick < 84 && lifecycleOnBothThreads) {
                // A host may put the display to sleep, or end the session, from any thread,
                // while the window's thread is in a call of its own.
                Sleep(Random(2));
            } else if (pick < 86 && lifecycleOnBothThreads && inSession) {
                Terminate();
            }
            threads.Sleep(Random(150));
        }
    }

    // A key of the display (of a module present), or none.
    bool AnyKey(SimulatedDisplay::Key& key)
    {
        std::vector<SimulatedDisplay::Key> keys = display.Keys();
        if (keys.empty()) return false;
        key = keys[static_cast<std::size_t>(Random(static_cast<int>(keys.size())))];
        return true;
    }

    bool IsHeld(const SimulatedDisplay::Key& key) const
    {
        return std::any_of(held.begin(), held.end(), [&key](const SimulatedDisplay::Key& k) {
            return k.group == key.group && k.number == key.number;
        });
    }

    void Press(const SimulatedDisplay::Key& key)
    {
        if (IsHeld(key)) return;
        Note("press " + display.Describe(key));
        display.Press(key);
        held.push_back(key);
    }

    void ReleaseHeld(std::size_t which)
    {
        SimulatedDisplay::Key key = held[which];
        held.erase(held.begin() + static_cast<std::ptrdiff_t>(which));
        Note("release " + display.Describe(key));
        display.Release(key);
    }

    void DisplayThread()
    {
        for (int step = 0; step < 35 && result.passed; ++step) {
            const int pick = Random(100);
            SimulatedDisplay::Key key;
            if (pick < 25 && held.size() < 4) {
                if (AnyKey(key)) Press(key);
            } else if (pick < 45 && !held.empty()) {
                ReleaseHeld(static_cast<std::size_t>(Random(static_cast<int>(held.size()))));
            } else if (pick < 50) {
                Note("all keys up");
                display.ReleaseAll();
                held.clear();
            } else if (pick < 60) {
                BrailleOrRoutingTap();
            } else if (pick < 66) {
                if (display.Plugged()) {
                    Note("unplug");
                    display.Unplug();
                } else {
                    Note("plug");
                    display.Plug();
                }
                lifecycle.DisplayChanged(threads.Now());
            } else if (pick < 72 && display.Modular()) {
                const std::vector<uint16_t> types = display.ModuleTypes();
                const uint16_t type = types[static_cast<std::size_t>(Random(static_cast<int>(types.size())))];
                const bool present = !display.ModulePresent(type);
                Note(std::string(present ? "module in " : "module out ") + HexWord(type));
                display.SetModulePresent(type, present);
                lifecycle.DisplayChanged(threads.Now());
                // Keys of a module pulled out are up.
                held.erase(std::remove_if(held.begin(), held.end(),
                                          [this](const SimulatedDisplay::Key& k) {
                                              for (const SimulatedDisplay::Key& there : display.Keys())
                                                  if (there.group == k.group && there.number == k.number) return false;
                                              return true;
                                          }),
                           held.end());
            } else if (pick < 80) {
                Stray();
            } else if (pick < 83) {
                Note("writes fail");
                display.FailWrites(true);
                threads.Sleep(Random(100));
                Note("writes go through");
                display.FailWrites(false);
            } else if (pick < 87 && display.Modular()) {
                // Not switched on yet: the driver asks again and again, ever less often.
                Note("queries unanswered");
                display.IgnoreQueries(true);
                lifecycle.IgnoresQueries(true, threads.Now());
                threads.Sleep(Random(6000));
                Note("queries answered");
                display.IgnoreQueries(false);
                lifecycle.IgnoresQueries(false, threads.Now());
            }
            threads.Sleep(Random(120));
            Check();
        }
    }

    void BrailleOrRoutingTap()
    {
        if (display.Modular()) {
            if (Chance(50)) {
                const int counter = Random(model.textCells == 80 ? 4 : 3);
                const int count = Random(5) - 2;
                Note("steps " + std::to_string(counter) + " " + std::to_string(count));
                display.Steps(counter, count);
            } else {
                SimulatedDisplay::Key key{SimulatedDisplay::Group::Routing, 1 + Random(model.textCells)};
                if (IsHeld(key) || !display.ShowsText()) return;
                Press(key);
                threads.Sleep(Random(60));
                ReleaseHeld(held.size() - 1);
            }
            return;
        }
        if (model.brailleKeyboard && Chance(60)) {
            // A braille chord: its keys pressed one after the other, then let go.
            std::vector<SimulatedDisplay::Key> chord;
            static const std::vector<std::vector<int>> kChords = {{1}, {2}, {1, 2}, {3}, {4, 5}, {6}, {7, 8}, {1, 4}};
            for (int n : kChords[static_cast<std::size_t>(Random(static_cast<int>(kChords.size())))]) {
                SimulatedDisplay::Key key{SimulatedDisplay::Group::Braille2B, n};
                Press(key);
                threads.Sleep(Random(40));
            }
            while (!held.empty()) {
                ReleaseHeld(held.size() - 1);
                threads.Sleep(Random(40));
            }
            return;
        }
        const int cell = 1 + Random(model.textCells);
        SimulatedDisplay::Key key{SimulatedDisplay::Group::Routing, cell};
        if (IsHeld(key)) return;
        Note("routing byte " + std::to_string(cell));
        display.Route27(cell);
    }

    void Stray()
    {
        // Whole frames: bytes outside a frame would belong to a routing bitmap left open.
        static const std::vector<std::vector<uint8_t>> kSorn = {
            {0x1B, 0x01, 0x05},
            {0x1B, 0x26, 0x05, 0x02},
            {0x1B, 0x0B, 0x41, 0x42, 0x0D},
            {0x1B, 0x62},
            {0x1B, 0x7F, 0x00},
            // Long frames whose payload holds a data byte 1B: dropped, and nothing after them.
            {0x1B, 0x8A, 0x01, 0x1B, 0x1B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07},
            {0x1B, 0x42, 0x1B, 0x1B, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
        };
        static const std::vector<std::vector<uint8_t>> kModule = {
            {0x00, 0x55},
            {0x1B, 0x40, 0x05},
            {0x1B, 0x51, 0x06, 0x99, 0x99, 0x00, 0x00, 0x01, 0x02},
            {0x1B, 0x50, 0x09, 0x77, 0x41, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01},
        };
        const auto& strays = display.Modular() ? kModule : kSorn;
        const std::vector<uint8_t>& bytes = strays[static_cast<std::size_t>(Random(static_cast<int>(strays.size())))];
        Note("stray " + Hex(bytes, 20));
        display.Stray(bytes);
        lifecycle.DisplayChanged(threads.Now());
    }

    // --- The end: plugged, awake, and the session must come right by itself ---

    std::size_t LogLines() const { return DriverLogCapture::Messages().size(); }

    void Settle()
    {
        if (!result.passed) return;
        Note("settling");
        if (Chance(15)) UnpluggedStretch();
        if (!display.Plugged()) {
            Note("plug");
            display.Plug();
            lifecycle.DisplayChanged(threads.Now());
        }
        if (display.Modular()) {
            for (uint16_t type : display.ModuleTypes()) {
                if (display.ModulePresent(type) || Chance(10)) continue;
                Note("module in " + HexWord(type));
                display.SetModulePresent(type, true);
                lifecycle.DisplayChanged(threads.Now());
            }
        }
        Note("all keys up");
        display.ReleaseAll();
        held.clear();
        if (inSession && portWrong) Terminate();
        if (!inSession) Init(true);
        Sleep(0);
        if (suspended) Power(7);

        ShowLastImage();
        if (!result.passed) return;
        ChordOnce();
        if (!result.passed) return;
        if (Chance(30)) QuietStretch();
        Terminate();
        if (!platform.KeysDown().empty()) Fail("a key is left down in the system after BrlTerminate");
        if (platform.MostWorkersAlive() > 1) Fail("more than one worker at a time");
    }

    void ShowLastImage()
    {
        if (model.statusCells > 0) Status({0x11, 0x22, 0x33, 0x44});
        std::vector<uint8_t> last(static_cast<std::size_t>(model.textCells), 0);
        last[0] = 0x5A;
        last.back() = 0x3C;
        Display(last);
        const int64_t due = threads.Now() + kImageDueMs;
        while (threads.Now() < due) {
            Pump(kTimerMs);
            const bool textShown = !display.ShowsText() || display.Text() == text;
            const bool statusShown = !display.ShowsStatus() || display.Status() == status;
            if (textShown && statusShown) return;
        }
        Fail("the host's last image is not on the display " + std::to_string(kImageDueMs) +
             " ms after the session settled (shows " + Hex(display.Text()) + ")");
    }

    void ChordOnce()
    {
        // What the display sent before is read and reported first.
        const uint64_t sent = display.Event();
        const int64_t due = threads.Now() + 1000;
        while (display.ReadEvent() < sent && threads.Now() < due) Pump(kTimerMs);
        Pump(100);
        std::vector<SimulatedDisplay::Key> candidates;
        for (const SimulatedDisplay::Key& key : display.Keys())
            if (display.IndexOf(key) > 0 && display.IndexOf(key) < 129 && key.group != SimulatedDisplay::Group::High)
                candidates.push_back(key);
        if (candidates.size() >= 2) {
            SimulatedDisplay::Key first = candidates[static_cast<std::size_t>(Random(static_cast<int>(candidates.size())))];
            SimulatedDisplay::Key second = first;
            while (display.IndexOf(second) == display.IndexOf(first))
                second = candidates[static_cast<std::size_t>(Random(static_cast<int>(candidates.size())))];
            const std::size_t before = reports.size();
            Press(first);
            Pump(60);
            Press(second);
            Pump(60);
            ReleaseHeld(1);
            ReleaseHeld(0);
            Pump(200);
            int low = std::min(display.IndexOf(first), display.IndexOf(second));
            int high = std::max(display.IndexOf(first), display.IndexOf(second));
            const uint32_t expected = 0x80000000u | static_cast<uint32_t>(low << 8 | high);
            if (reports.size() != before + 1 || reports.back().code != expected || reports.back().routing != 0)
                return Fail("the chord " + display.Describe(first) + "+" + display.Describe(second) + " gave " +
                            std::to_string(reports.size() - before) + " reports, not one of " + HexWord(expected));
        }
        if (model.brailleKeyboard) {
            const std::size_t before = platform.Injected().size();
            Press({SimulatedDisplay::Group::Braille2B, 1});
            Pump(60);
            ReleaseHeld(0);
            Pump(200);
            const std::vector<std::vector<KeyRecord>>& injected = platform.Injected();
            const std::vector<KeyRecord> typed = {{0x41, false}, {0x41, true}};
            if (injected.size() != before + 1 || injected.back() != typed)
                return Fail("the braille chord B1 typed " + std::to_string(injected.size() - before) +
                            " batches, not the one of VK_A");
        }
    }

    void QuietStretch()
    {
        Note("quiet for " + std::to_string(kQuietStretchMs / 1000) + " s");
        const std::size_t before = LogLines();
        Pump(kQuietStretchMs, kStretchTimerMs);
        if (LogLines() - before > kQuietLines)
            Fail(std::to_string(LogLines() - before) + " log lines while nothing happened, first: " +
                 DriverLogCapture::Messages()[before]);
    }

    void UnpluggedStretch()
    {
        Note("unplug for " + std::to_string(kUnpluggedStretchMs / 1000) + " s");
        display.Unplug();
        lifecycle.DisplayChanged(threads.Now());
        const std::size_t before = LogLines();
        Pump(kUnpluggedStretchMs, kStretchTimerMs);
        if (LogLines() - before > kUnpluggedLines)
            Fail(std::to_string(LogLines() - before) + " log lines with the cable out, last: " +
                 DriverLogCapture::Messages().back());
    }

    struct Report {
        uint32_t code, routing;
    };

    const ModelInfo& model;
    const uint64_t seed;
    RandomSessionResult result;
    SimulatedThreads threads;
    SimulatedDisplay display;
    SimulatedPlatform platform;
    DriverSession driver;
    LifecycleModel lifecycle;
    bool sleepCall = false;
    std::vector<SimulatedDisplay::LineEvent> readFailures;  // handed to the window, not yet taken in
    SimulatedThreads::Id window = -1, other = -1, user = -1;

    // The host as it sees itself.
    bool inSession = false;
    bool portWrong = false;
    bool asleep = false;
    bool suspended = false;
    uint64_t framesWhenAsleep = 0;
    int wakesUnderWay = 0;  // BrlSleep(0) calls made and not yet returned
    // One session in four: the other thread sleeps and terminates as well (drawn from the seed,
    // so that the other sessions stay as they were).
    const bool lifecycleOnBothThreads = seed % 4 == 3;
    int64_t frameMs = 0;  // the longest refresh on the line
    std::vector<uint8_t> text, status;
    // The display's keys held by the user.
    std::vector<SimulatedDisplay::Key> held;
    // What the host was told.
    std::vector<Report> reports;
};

int JFW_STDCALL HostKey(uint32_t code, uint32_t routing)
{
    if (running) running->OnKey(code, routing);
    return 0;
}

}

RandomSessionResult RunRandomSession(const ModelInfo& model, uint64_t seed)
{
    Run run(model, seed);
    return run.Go();
}

std::string ReplayHint(const ModelInfo& model, uint64_t seed)
{
    return std::string("again: random_sessions 1 ") + std::to_string(seed) + " " + model.name +
           ", or RANDOM_SESSION_MODEL=" + model.name + " RANDOM_SESSION_SEED=" + std::to_string(seed) +
           " driver_session_tests --gtest_filter='*RandomSessions*'";
}
