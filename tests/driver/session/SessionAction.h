#pragma once
// One step of a random session: a host call through the stand-in, or something the display or
// its user does. Everything is decided when the plan is made, so a seed gives the same steps.

#include <cstdint>
#include <string>
#include <vector>

#include "DisplayKey.h"

struct KeyStep {
    DisplayKey key;
    bool press = true;
    int pauseMs = 0;            // after this step
    std::vector<uint8_t> stray; // when not empty: these bytes instead of the key
};

struct SessionAction {
    enum class Kind {
        Host, // `line` to the stand-in; its answer starts with `expect`
        Unplug,
        Plug,
        Keys,          // `keys` pressed and let go in this order
        Steps,         // `count` steps of step counter `counter` of module `module`
        RoutingByte,   // 1B 27 `cell`, then 1B 27 00
        ModulePresent, // module `module` plugged in (`present`) or pulled out
        Stray,         // `bytes` as they are
        Wait,          // `ms` of nothing
    };
    Kind kind = Kind::Wait;
    std::string line;
    std::string expect;              // Host: the answer's start
    std::vector<std::string> accept; // Host: the whole answers that are right; empty: any
    std::vector<KeyStep> keys;
    // Keys: "sleep" (BrlSleep 1, then 0) or "display" (BrlDisplay) from another thread of the
    // host right after the last key, racing the keys' way through the driver.
    std::string otherThread;
    uint16_t module = 0;
    bool present = true;
    int counter = 0;
    int count = 0;
    int cell = 0;
    std::vector<uint8_t> bytes;
    int ms = 0;

    std::string Text() const;
};
