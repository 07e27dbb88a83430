/*
 * Turns one step of a session into a single line of readable text for a trace, picking out just
 * the fields that the step's kind uses. Nothing is changed or sent here, so the text can be made
 * before or after the step runs.
 */
#include "SessionAction.h"

#include <cstdio>

#include "DecodedFrame.h"

std::string SessionAction::Text() const
{
    char type[8];
    std::snprintf(type, sizeof type, "%04X", module);
    switch (kind) {
    case Kind::Host:
        return "host    " + line;
    case Kind::Unplug:
        return "display unplugged";
    case Kind::Plug:
        return "display plugged in";
    case Kind::Keys: {
        std::string text = "keys   ";
        for (const KeyStep& step : keys) {
            // Stray bytes take the place of the key, so `press` and the key name are ignored then:
            // bytes 1B 00 give a bracketed hex dump with no plus or minus.
            const std::string what = step.stray.empty() ? (step.press ? "+" : "-") + step.key.name
                                                        : "[" + displaysim::HexBytes(step.stray) + "]";
            text += " " + what + " " + std::to_string(step.pauseMs) + "ms";
        }
        if (!otherThread.empty())
            text += " | other thread: " + (otherThread == "sleep" ? std::string("BrlSleep 1, 0") : "BrlDisplay");
        return text;
    }
    case Kind::Steps:
        return std::string("steps   ") + type + " counter " + std::to_string(counter) + " by " + std::to_string(count);
    case Kind::RoutingByte:
        return "route27 " + std::to_string(cell);
    case Kind::ModulePresent:
        return std::string("module  ") + type + (present ? " plugged in" : " pulled out");
    case Kind::Stray:
        return "stray   " + displaysim::HexBytes(bytes);
    case Kind::Wait:
        return "wait    " + std::to_string(ms) + " ms";
    }
    return "";
}
