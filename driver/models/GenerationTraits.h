#pragma once
// What the driver framework does differently in each generation of the model table. The
// driver's open, install, reconnect and input paths ask these, never the model's name; the
// modular generation also has a driver class of its own (its sleep and power events go to the
// device, which stays open).

#include "ModelTable.h"

struct GenerationTraits {
    // Port opened for overlapped I/O with queue sizes, read by a reader thread whose buffers
    // reach the hidden window; otherwise a plain port that BrlTimer polls.
    bool readerThread;
    // SetupDevice sends the start-up commands.
    bool sendsStartupCommands;
    // Failed frame sends are counted; the sixth in a row closes the port for the watchdog.
    bool countsSendFailures;
};

inline constexpr GenerationTraits TraitsOf(Generation generation)
{
    switch (generation) {
    case Generation::ReaderThread:
        return {true, true, true};
    case Generation::Polling:
        return {false, true, true};
    case Generation::Modular:
        break;
    }
    return {false, false, true};
}
