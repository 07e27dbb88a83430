#pragma once
// A driver session of one model row on the simulated platform and display, for scripted
// cases: the script runs as the host's thread (the one that called BrlInit), the watchdog on
// a thread of its own; time is virtual. Key callbacks and the driver's log are kept.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "DriverSession.h"
#include "SimulatedDisplay.h"
#include "SimulatedPlatform.h"
#include "SimulatedThreads.h"

class SessionRig {
public:
    static constexpr int kTimerMs = 20;

    explicit SessionRig(const char* model, std::string definitions = "", uint64_t seed = 1);
    ~SessionRig();

    // Runs the script on the host's thread until it and every thread it started have ended.
    void Run(const std::function<void()>& script);

    // For the script.
    uint32_t Init(const char* port = SimulatedDisplay::kPort);
    // The host's timer (polled generations) or its window's messages, for ms of virtual time.
    void Pump(int64_t ms);
    // Pumps until done() holds or ms have passed; whether it holds.
    bool PumpUntil(const std::function<bool()>& done, int64_t ms = 5000);
    void Show(std::vector<uint8_t> cells);
    // The text cells a display shows for cells given to BrlDisplay.
    std::vector<uint8_t> Text(std::vector<uint8_t> cells) const;
    // Log lines so far that contain what, and all of them.
    int LogCount(const std::string& what) const;
    int LogLines() const;
    int64_t Now() const { return threads.Now(); }

    const ModelInfo& model;
    SimulatedThreads threads;
    SimulatedDisplay display;
    SimulatedPlatform platform;
    DriverSession driver;
    struct Key {
        uint32_t code, routing;
        bool operator==(const Key& o) const { return code == o.code && routing == o.routing; }
    };
    std::vector<Key> keys;

private:
    int logMode;
};
