#pragma once
// Runs a session plan against the real driver DLL under Wine: the host stand-in calls it, the
// simulated display behind COM1 answers. Watches everything the stand-in prints (key callbacks,
// keys the hook sees, crashes); after the random part puts the display back in use and checks,
// with models of its own, what a user of the display relies on:
//   - the host's last image reaches the display in the time the design gives (a reopen once a
//     second; BrlTimer for the polling and modular displays);
//   - every chord let go is reported exactly once, and no key the display did not press;
//   - no key typed on the braille keyboard stays down in Windows (its key state);
//   - at most one thread of the driver besides the reader, none after BrlTerminate;
//   - the log and the line stay quiet while nothing happens;
//   - the driver does not write faster than the line carries (never more than about a KB of
//     its bytes on the way at once).

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "DisplaySimulator.h"
#include "HostStubProcess.h"
#include "KeyPool.h"
#include "SessionPlan.h"

struct SessionOutcome {
    bool passed = true;
    std::string failure; // the first invariant broken, with what was seen
    std::string summary; // one line of figures
    std::string details; // on failure: the end of the stand-in's output and of the log
};

class WineSession {
public:
    // The line when nobody chooses, by the seed: what lies behind COM1, and the port's speed
    // (9600 to 115200 baud), which the display follows.
    static displaysim::Transport TransportOf(uint64_t seed);
    static int BaudOf(uint64_t seed);

    // `folder`: an empty folder of the session's own; `portLink`: the link behind COM1. The
    // display takes the bytes at the speed the driver set on its port, over `transport`.
    WineSession(const SessionPlan& plan, const ModelInfo& model, std::string folder, std::string portLink,
                displaysim::Transport transport);
    ~WineSession();
    WineSession(const WineSession&) = delete;
    WineSession& operator=(const WineSession&) = delete;

    SessionOutcome Run();

private:
    using Millis = std::chrono::milliseconds;

    // The parts of a session, each false once an invariant broke.
    bool Start();
    bool RandomSteps();
    bool StaysQuiet(std::size_t& logGrowth, std::size_t& frames);
    bool BackInUse(long& imageMs, std::size_t& logGrowth, std::size_t& frames);
    bool Probes();
    bool Finish();

    bool Perform(const std::vector<SessionAction>& actions, const std::string& what);
    bool Execute(const SessionAction& action);
    bool HostCall(const SessionAction& action);
    bool OtherThread(const std::string& calls);
    void Press(const DisplayKey& key, bool press);
    bool SendModuleBlock(uint16_t type, int stepCounter, int steps);
    bool IdleWindows(int windows, std::size_t& logGrowth, std::size_t& frames);
    bool ImageComesBack();
    bool ModulesAcknowledged();
    bool Probe(const SessionProbe& probe, std::size_t number);
    bool ThreadsAtMost(unsigned most, const std::string& when);

    // Reads what the stand-in printed, for up to `wait`; false when an invariant broke.
    bool Drain(Millis wait = Millis(0));
    // Reads until nothing came for `silence` (at most `most`).
    bool DrainQuiet(Millis silence, Millis most);
    bool Take(const std::string& line);
    bool Fail(const std::string& what);
    std::vector<uint8_t> Shown(std::vector<uint8_t>& status) const;
    std::size_t LogSize() const;
    Millis Scaled(int ms) const { return Millis(ms * slowness); }

    const SessionPlan& plan;
    const ModelInfo& model;
    KeyPool pool;
    std::string folder;
    std::string portLink;
    std::string dll;
    displaysim::Transport transport;
    int slowness = 1; // the 32-bit build runs emulated

    std::unique_ptr<displaysim::DisplaySimulator> display;
    HostStubProcess host;
    std::map<uint16_t, std::vector<uint8_t>> moduleBlocks; // the keys held, as the display sends them

    std::vector<std::string> keyLines;   // every key callback so far
    std::vector<std::string> typedLines; // every key the hook saw
    bool otherThreadDone = false;
    std::string failure;
    unsigned baseThreads = 0;
    unsigned mostThreads = 0;
    std::string step = "start"; // where the session is, for the failure
};
