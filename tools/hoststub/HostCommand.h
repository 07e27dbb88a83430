#pragma once
// One input line of the host stand-in, decoded.

#include <cstdint>
#include <string>
#include <vector>

enum class HostCommandKind {
    None,    // blank line or comment
    Invalid, // `text` holds the error line to print
    Load,
    Unload,
    Init,
    InitNull,
    Display,
    DisplayStatus,
    Clear,
    Refresh,
    Sleep,
    Timer,
    TimerEvery,
    Terminate,
    Power,
    Wait,
    Echo,
    KeyCount,
    Threads,
    CallbackDisplay,
    ForgePortData,
    TimerCost,
    DisplayRun,
    KeyHook,
    KeyState,
    OtherThread,
    Help,
    Quit,
};

struct HostCommand {
    HostCommandKind kind = HostCommandKind::None;
    std::string name;                 // the command word as typed
    std::string text;                 // path, port text, echo text or error line
    std::vector<unsigned char> cells; // cell bytes for the display calls
    int32_t count = 0;                // count passed with the cells, as given
    bool nullCells = false;           // pass a null pointer instead of the cells
    int64_t number = 0;               // sleep flag, power event or milliseconds
    uint32_t texts = 0;               // display-run: how many texts the host shows
};
