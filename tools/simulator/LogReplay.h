#pragma once
// Plays the display's side of a session recorded in a driver's byte log (brldrv.log with
// "BrlDrvByteLog" on) and checks the driver's side against it, so that a log sent in by a
// user becomes a repeatable test with a verdict.
//
// The log is cut into sessions at each "BrlInit" line. A session starts over where the driver
// starts again: at the first bytes that match the session's first "sent" line. From there
// every "sent" line must arrive as logged ("--", a byte the log left out, matches any byte)
// before the next "read" line is sent (a left-out byte goes out as 00), after the recorded
// pause up to a cap. The first difference ends the replay; so does a driver that sends nothing
// within the wait. A byte log that stopped at its size limit ends its session's comparison.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "ByteLog.h"

namespace displaysim {

class DisplaySimulator;

class LogReplay {
public:
    struct Line {
        std::size_t number; // in the log file, from 1
        ByteLog::Entry entry;
    };
    struct Session {
        std::size_t firstLine = 0; // the "BrlInit" line; 0 for lines before the first
        std::vector<Line> lines;   // its byte lines
        bool cut = false;          // the byte log stopped at its limit within this session
    };
    struct Waits {
        std::chrono::milliseconds forStart{60000};  // for a session's first bytes
        std::chrono::milliseconds forDriver{10000}; // for each further line
        std::chrono::milliseconds maxPause{2000};   // the recorded pause before a read, at most
    };
    struct Result {
        bool same = false;
        std::size_t sentLines = 0; // the driver's lines that arrived as logged
        std::size_t reads = 0;     // reads sent to the driver
        std::size_t failed = 0;    // reads the line did not take
        std::string verdict;       // "same ..." or the first difference
    };

    // Reads the byte-log lines of a log and where its sessions begin; every other line is skipped.
    static LogReplay Read(std::istream& log);

    const std::vector<Session>& Sessions() const { return sessions; }
    std::size_t Reads() const;

    // Plays every session and compares. progress, when set, hears one line per read and per
    // session; stop, when set, ends the replay as soon as it says so.
    Result Play(DisplaySimulator& display, const Waits& waits,
                const std::function<void(const std::string&)>& progress = {},
                const std::function<bool()>& stop = {}) const;

private:
    std::vector<Session> sessions;
};

} // namespace displaysim
