/*
 * Folds the steps of a session, one after another, into the flags that say how host and display
 * stand. Cable, module and key steps are settled inside the switch; only host calls reach the
 * command parser below it, and the remaining kinds change nothing.
 */
#include "SessionState.h"

#include <sstream>

void SessionState::Apply(const SessionAction& action)
{
    switch (action.kind) {
    case SessionAction::Kind::Unplug:
        plugged = false;
        return;
    case SessionAction::Kind::Plug:
        plugged = true;
        // A driver that is stopped or asleep holds no open port, so a replug then leaves no old
        // line behind.
        oldLine = running && !asleep;
        return;
    case SessionAction::Kind::ModulePresent:
        if (action.present)
            absentModules.erase(action.module);
        else
            absentModules.insert(action.module);
        return;
    case SessionAction::Kind::Keys:
        if (action.otherThread == "sleep" && running) {
            if (!asleep) oldLine = false; // the port closes, and opens again
            // The other thread's sleep ends awake, whatever the state before it.
            asleep = false;
        }
        return;
    case SessionAction::Kind::Host:
        break;
    default:
        return;
    }
    std::istringstream words(action.line);
    std::string command;
    long value = 0;
    // A line without a number leaves `value` at 0, so a bare "sleep" would count as waking.
    words >> command >> value;
    if (command == "init") {
        // A new run opens the port again (or its watchdog does), awake.
        running = true;
        asleep = false;
        oldLine = false;
    } else if (command == "terminate") {
        running = false;
        asleep = false;
        oldLine = false;
    } else if (command == "sleep" && running) {
        if (value != 0 && !asleep) oldLine = false; // the port closes
        asleep = value != 0;
    } else if (command == "power" && running) {
        if (value == 0 || value == 4) {
            suspended = true;
            oldLine = false;
        } else if (value == 6) {
            suspended = false;
            oldLine = false;
        } else if (value == 2 || value == 7) {
            // Unlike 6, these two values leave `oldLine` as it was.
            suspended = false;
        }
    } else if (command == "timer-every") {
        timer = value != 0;
    } else if (command == "callback-display") {
        callbackDisplays = value != 0;
    } else if (command == "keyhook") {
        keyhook = static_cast<int>(value);
    }
}
