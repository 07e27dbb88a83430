#pragma once
// What a session has done to the host and the display so far, as the host and the user know
// it (not as the driver does): whether the driver runs, sleeps, the system is suspended, the
// cable is in, and whether the driver may still hold the line of a display that was unplugged
// and plugged in again without its port being closed since.

#include <cstdint>
#include <set>

#include "SessionAction.h"

struct SessionState {
    bool running = true;    // between BrlInit and BrlTerminate
    bool asleep = false;    // BrlSleep(1) in this run
    bool suspended = false; // the last power event was a suspend (or its query)
    bool plugged = true;
    // Plugged in again while the driver had the old line open: until its port closes, only
    // failed sends tell it (six in a row).
    bool oldLine = false;
    bool timer = true; // the host calls BrlTimer every 20 ms
    bool callbackDisplays = false;
    int keyhook = 0;
    std::set<uint16_t> absentModules;

    void Apply(const SessionAction& action);
};
