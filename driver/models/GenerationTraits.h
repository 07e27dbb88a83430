#pragma once
// What the driver framework does differently in each generation of the model table. The
// driver's open, install, reconnect, sleep and power paths ask these, never the model's name.

#include "ModelTable.h"

struct GenerationTraits {
    // Port opened for overlapped I/O with queue sizes, read by a reader thread whose buffers
    // reach the hidden window; otherwise a plain port that BrlTimer polls.
    bool readerThread;
    // SetupDevice sends the start-up commands.
    bool sendsStartupCommands;
    // Failed frame sends are counted; the sixth in a row closes the port for the watchdog.
    bool countsSendFailures;
    // Sleep and power events go to the device's own power state instead of closing it.
    bool powerThroughDevice;
};

inline constexpr GenerationTraits TraitsOf(Generation generation)
{
    switch (generation) {
    case Generation::ReaderThread:
        return {true, true, true, false};
    case Generation::Polling:
        return {false, true, true, false};
    case Generation::Modular:
        break;
    }
    return {false, false, false, true};
}
