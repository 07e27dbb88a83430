#pragma once
// A driver session made up by a seeded generator and run natively: the session of one model
// row on a simulated platform and display, with the host calling from two threads (one of
// them the window's thread, which also takes power events and port data), the display
// pressing keys and chords, losing its cable, modules and writes, and the watchdog. (Sleep and
// wake-up come from the window's thread only: from two threads at once it is not the host's
// order but the driver's that decides whether braille sleeps.) At the
// end the display is plugged and the host awake, and the session must come right by itself.
//
// Checked while it runs: every key the host is told of was held on the display since the last
// report with that key, and never while the driver lock is held; a display the host put to
// sleep shows nothing; at most one worker; and after every step (a host call, a hold of the
// driver lock, an event of the line) what LifecycleModel predicts of the port. At
// the end: the host's last image is shown within the time the design allows; a chord is
// reported exactly once with exactly its keys, and a braille chord typed once; the log stays
// quiet while nothing happens; after BrlTerminate no worker runs and no key is left down.

#include <cstdint>
#include <string>
#include <vector>

#include "ModelTable.h"

struct RandomSessionResult {
    bool passed = true;
    std::string failure;              // the first check that failed
    std::vector<std::string> trace;   // what was done, in order, with the virtual time
    std::vector<std::string> log;     // the driver's log of a failed session
    int64_t virtualMs = 0;
};

// The key definitions the sessions' braille keyboards load.
extern const char* const kRandomSessionKeyDefinitions;

RandomSessionResult RunRandomSession(const ModelInfo& model, uint64_t seed);

// How to run the same session again, for a failure report.
std::string ReplayHint(const ModelInfo& model, uint64_t seed);
