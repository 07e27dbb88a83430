#pragma once
// Plays the display's side of a session recorded in a driver's byte log (brldrv.log with
// "BrlDrvByteLog" on), so that a log sent in by a user becomes a repeatable test.
//
// Each read of the log is sent once the display has received as many bytes as the driver had
// written before that read, so the keys reach the driver at the same point of its exchange.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace displaysim {

class DisplaySimulator;

class LogReplay {
public:
    struct Step {
        std::size_t driverBytesBefore; // written by the driver before this read
        uint32_t tick;                 // the driver's tick count of the read
        std::vector<uint8_t> bytes;
    };
    struct Result {
        std::size_t sent = 0;   // reads sent
        std::size_t early = 0;  // sent without the driver's bytes having all arrived
        std::size_t failed = 0; // the line did not take the bytes
    };

    // Reads the byte-log lines of a log; every other line is skipped.
    static LogReplay Read(std::istream& log);

    const std::vector<Step>& Steps() const { return steps; }
    std::size_t DriverBytes() const { return driverBytes; }

    // Sends the reads, waiting up to waitForDriver for the driver's bytes before each and
    // keeping the recorded pause after the previous read, up to maxPause. progress, when
    // set, hears one line per read; stop, when set, ends the replay as soon as it says so.
    Result Play(DisplaySimulator& display, std::chrono::milliseconds waitForDriver, std::chrono::milliseconds maxPause,
                const std::function<void(const std::string&)>& progress = {},
                const std::function<bool()>& stop = {}) const;

private:
    std::vector<Step> steps;
    std::size_t driverBytes = 0;
};

} // namespace displaysim
