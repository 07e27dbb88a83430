#pragma once
// A random session of one model, made from a seed: host calls, unplugging, keys, modules and
// stray bytes in some order; then what puts the display back in use (cable in, system resumed,
// driver awake and running); the image the host shows last; and the chords that must then be
// reported exactly once. The trace lists it all, one step a line.

#include <cstdint>
#include <string>
#include <vector>

#include "KeyPool.h"
#include "ModelTable.h"
#include "SessionAction.h"
#include "SessionState.h"

struct SessionProbe {
    SessionAction action;
    std::vector<std::string> keyLines; // the key callbacks, in order
    std::vector<std::string> typed;    // the keyboard hook's lines, in order
};

struct SessionPlan {
    std::string model;
    uint64_t seed = 0;
    bool brailleKeyboard = false; // key definitions beside the driver
    std::string initLine;         // BrlInit of every run, with its answer
    std::string initAnswer;
    std::vector<SessionAction> actions;
    std::vector<SessionAction> beforeIdle; // the host calls BrlTimer again, if it had stopped
    std::vector<SessionAction> restore;
    std::vector<SessionAction> finalImage; // host calls; the display is to show what they give
    std::vector<uint8_t> finalText;        // all text cells
    std::vector<uint8_t> finalStatus;      // all status cells
    std::vector<SessionProbe> probes;

    // The host opens COM1 at `baud` bits per second (8N1).
    static SessionPlan Make(const ModelInfo& model, uint64_t seed, int baud = 9600);
    std::string Trace() const;
};
