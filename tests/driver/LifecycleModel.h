#pragma once
// The driver's life as the host and the line see it, predicted step by step and compared with
// the line after every step: from the host's calls on its window thread (start, end, sleep,
// wake-up, power events) and from what happens on the line (ports opened and closed, writes
// that go out or fail, reads that fail). Written from the rules of the driver's life, not from
// the driver:
//   - BrlInit on a plugged line with the display's port holds the port; without it the
//     watchdog runs. BrlTerminate lets the port go.
//   - BrlSleep(1) and a query-suspend or suspend let the port go; while the host has the
//     display asleep nothing opens it or writes to it (not the watchdog, not a resume).
//   - A wake-up, and a resume from a suspend, on a plugged line hold the port again.
//   - A BrlSleep that repeats the state writes nothing and leaves the keys as they are.
//   - Where failed sends are counted: the sixth failed send (or failed read) in a row lets the
//     port go in the same step, never the fifth; a send that goes out starts the count afresh;
//     a failed read is not counted while the watchdog runs; start-up commands do not count.
//     A modular display's blocks are counted by the step (a hold of the driver lock) they go
//     out in: a step with a failed write is one failed send, whatever it wrote, and a
//     refresh whose blocks all go out starts afresh only if nothing failed since the last
//     one; a port reopened for a sleep or power event keeps the count. That counts at least
//     as many failures as the driver may, so a port let go before six of them is let go early.
//   - Modular: a port asks the display for its modules as it opens; a display that does not
//     answer is asked again a second after the next timer, whatever waits the port before it
//     had grown to; and never more than three times within a second, however its modules'
//     data asks for an answer.

#include <bitset>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "SimulatedDisplay.h"

class LifecycleModel {
public:
    enum class Step { None, Init, Terminate, Sleep, Power };

    // What the test sees right now besides the line.
    struct View {
        bool plugged = true;
        uint64_t connection = 0;  // changes with every replug
        bool watchdog = false;    // a reconnect worker runs
        int64_t now = 0;          // virtual ms
        bool frameWaiting = false; // a changed image waits for the line, to go out with any call
        std::bitset<256> keys;    // the driver's key table
    };

    // modular: the display's blocks are counted by the step, not each on its own.
    explicit LifecycleModel(bool modular) : modular(modular) {}

    // A hold of the driver lock by any thread begins or ends.
    void StepBegins();
    void StepEnds();

    // The window thread is in a host call from Begin(Step, ...) to Returned(); Locked and
    // Unlocking are its outermost hold of the driver lock in the call (Terminate has two and
    // is checked at Returned). rightPort: the host named the display's port (Init).
    void Call(Step step, int arg, bool rightPort = true);
    void Locked(const View& view);
    // The failure the step shows, or empty.
    std::string Unlocking(const View& view);
    std::string Returned(const View& view);

    // Every event of the line as the driver meets it; byWorker: on the watchdog's thread.
    std::string OnLine(const SimulatedDisplay::LineEvent& event, bool byWorker, const View& view);
    // At any moment where no thread is halfway through a step (the lock is being given up).
    std::string Between(const View& view) const;

    // Modular: the display ignores queries from now on (and nothing else changes), or stops.
    void IgnoresQueries(bool ignoring, int64_t now);
    // A module plugged in or pulled out, or the cable: the display speaks up by itself.
    void DisplayChanged(int64_t now);
    // A BrlTimer call of the host, from its start to its return.
    std::string TimerCalled(int64_t began, int64_t ended);

    bool Asleep() const { return asleep; }

private:
    struct Port {
        bool byWorker = false;
        bool used = false;  // written to, or a failed read counted
        int failures = 0;   // failed sends and reads in a row
        std::vector<int64_t> queries;  // written, when
        bool queryFailed = false;
        int64_t firstTimerEnd = -1;     // of the first timer after the first query
        // Modular: in the step under way, and since the last refresh.
        bool stepFailed = false;
        bool stepRefreshed = false;
        bool failedSinceRefresh = false;
    };
    // Ports the driver holds, less one the watchdog opened and has not used (it may drop it
    // unused, for the host got there first).
    int HeldPorts() const;
    std::string Apply(const View& view);

    const bool modular;
    // Modular: the count of the last port a host call closed, for the port it reopens.
    int keptFailures = 0;
    bool keptFailedSinceRefresh = false;
    bool running = false;
    bool asleep = false;
    int power = 0;  // 0 running, 1 suspend queried, 2 suspended
    std::map<uint64_t, Port> ports;
    uint64_t writes = 0;
    bool ignoring = false;
    int64_t quietSince = 0;

    // The window thread's call in progress.
    Step step = Step::None;
    int arg = 0;
    bool rightPort = true;
    bool locked = false;
    bool applied = false;
    bool resumeWaited = false;
    View before;
    uint64_t writesBefore = 0;
    int heldBefore = 0;
    int openBefore = 0;
};
