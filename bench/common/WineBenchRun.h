#pragma once
// One benchmark run of a driver under Wine: the environment of a Wine test run
// (WINEPREFIX, WINE_PORTS), a folder of its own that holds the host stand-in (and whatever
// else the run puts beside it), removed at the end.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "DisplaySimulator.h"
#include "HostStubProcess.h"

class WineBenchRun {
public:
    // name: the folder's prefix in the temporary folder. Ready() tells whether it worked;
    // what did not is printed.
    explicit WineBenchRun(const std::string& name);
    ~WineBenchRun();
    WineBenchRun(const WineBenchRun&) = delete;
    WineBenchRun& operator=(const WineBenchRun&) = delete;

    bool Ready() const { return !folder_.empty(); }
    const std::string& Folder() const { return folder_; }
    const std::string& Prefix() const { return prefix_; }
    // The link behind COM1 of the prefix.
    std::string Com1() const { return ports_ + "/com1"; }

    // Starts the stand-in from the folder and waits for its "load" line.
    bool StartHost(HostStubProcess& host, const std::vector<std::string>& args) const;
    // BrlInit on COM1: true when it answers `answer` and started() comes true after it.
    static bool InitDriver(HostStubProcess& host, const std::string& answer, const std::function<bool()>& started,
                           const std::string& lineSettings = "9600,n,8,1");
    static void EndHost(HostStubProcess& host);

private:
    std::string prefix_;
    std::string ports_;
    std::string folder_;
};

// The arrival of the last byte of the last frame of a kind, in ns; 0 when none came.
int64_t LastFrameNs(const displaysim::DisplaySimulator& display, displaysim::FrameKind kind);

// Waits for the stand-in's next key callback line and adds the time from `releasedNs` to
// its arrival to ns; false (and printed) when it is not `expected`.
bool TakeKeyLatency(HostStubProcess& host, int64_t releasedNs, const std::string& expected, int press,
                    std::vector<int64_t>& ns);

// BrlTimer with nothing to read, `calls` times in a row by the stand-in ("timer-cost"): the host
// thread's processor time and time and the Wine server's processor time per call, printed.
// The stand-in's own timer must be off. False (and printed) when the answer does not come.
bool PrintTimerCost(HostStubProcess& host, const std::string& prefix, int calls);
// The stand-in calling BrlTimer every periodMs with nothing to read, for `seconds`: the host
// process's processor time per call (the stand-in's own waiting and waking included), printed.
void PrintIdleTimerCpu(HostStubProcess& host, int seconds, int periodMs);
// Suspend and resume of the PC, `cycles` times, the host showing a new cell while suspended:
// from sending the resume until the display shows what shown(cell) says, printed as figures.
// False (and printed) when the image does not come back within 5 s.
bool PrintResumeLatency(HostStubProcess& host, displaysim::DisplaySimulator& display, int cycles,
                        const std::function<std::vector<uint8_t>(uint8_t cell)>& shown);
