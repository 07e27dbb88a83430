#include "WineBenchRun.h"

#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "LatencyFigures.h"
#include "MonotonicClock.h"
#include "ProcessCpu.h"

namespace fs = std::filesystem;

WineBenchRun::WineBenchRun(const std::string& name)
{
    const char* ports = std::getenv("WINE_PORTS");
    const char* prefix = std::getenv("WINEPREFIX");
    if (!ports || !prefix) {
        std::fprintf(stderr, "WINEPREFIX and WINE_PORTS must be set (run scripts/bench.sh)\n");
        return;
    }
    prefix_ = prefix;
    ports_ = ports;
    std::string folder = fs::temp_directory_path().string() + "/" + name + "-XXXXXX";
    // mkdtemp replaces the six X in place, so folder holds the real name afterwards.
    if (!mkdtemp(folder.data())) {
        std::perror(folder.c_str());
        return;
    }
    // Set only once the folder exists: Ready() and the destructor's removal both depend on it
    // being empty until then.
    folder_ = folder;
    fs::copy_file(HostStubProcess::HostStubPath(), folder_ + "/hoststub.exe");
}

WineBenchRun::~WineBenchRun()
{
    // The overload with an error code reports a failed removal without throwing, which a
    // destructor must not do.
    std::error_code ignored;
    if (Ready()) fs::remove_all(folder_, ignored);
}

bool WineBenchRun::StartHost(HostStubProcess& host, const std::vector<std::string>& args) const
{
    if (!host.Start(args, folder_ + "/wine.log", folder_ + "/hoststub.exe")) {
        std::fprintf(stderr, "cannot start the host stand-in: %s\n", host.Error().c_str());
        return false;
    }
    host.Expect("load");
    return true;
}

bool WineBenchRun::InitDriver(HostStubProcess& host, const std::string& answer, const std::function<bool()>& started,
                              const std::string& lineSettings)
{
    host.Send("init COM1:" + lineSettings);
    // started() is called only after the right answer, so a refused start does not also wait for
    // the display.
    if (host.Expect("BrlInit") != answer || !started()) {
        std::fprintf(stderr, "the driver did not start\n");
        return false;
    }
    return true;
}

void WineBenchRun::EndHost(HostStubProcess& host)
{
    host.Send("terminate");
    host.Expect("BrlTerminate");
    host.Close();
}

int64_t LastFrameNs(const displaysim::DisplaySimulator& display, displaysim::FrameKind kind)
{
    // Frames are walked in list order and a later match overwrites an earlier one.
    int64_t last = 0;
    for (const displaysim::DecodedFrame& frame : display.Frames())
        if (frame.kind == kind) last = frame.lastByteNs;
    return last;
}

bool TakeKeyLatency(HostStubProcess& host, int64_t releasedNs, const std::string& expected, int press,
                    std::vector<int64_t>& ns)
{
    std::string line = host.WaitForLine([](const std::string& l) { return l.rfind("JFWKEYFUNC", 0) == 0; },
                                        std::chrono::milliseconds(5000));
    // Taken before the line is checked, so that the comparison adds nothing to the latency.
    int64_t reported = displaysim::MonotonicNs();
    if (line != expected) {
        std::fprintf(stderr, "press %d: %s\n", press, line.c_str());
        return false;
    }
    ns.push_back(reported - releasedNs);
    return true;
}

bool PrintTimerCost(HostStubProcess& host, const std::string& prefix, int calls)
{
    pid_t server = WineServerOf(prefix);
    // Without a server found, both readings stay 0 and the printed server cost is 0.
    long serverBefore = server ? CpuTicks(server) : 0;
    host.Send("timer-cost " + std::to_string(calls));
    // All calls run before the single reply arrives, hence the limit of ten minutes.
    std::string cost = host.Expect("timer-cost", std::chrono::milliseconds(600000));
    long serverTicks = server ? CpuTicks(server) - serverBefore : 0;
    unsigned long long cpuUs = 0, wallUs = 0;
    // The starred field is skipped and not counted, so a complete reply converts two values.
    if (std::sscanf(cost.c_str(), "timer-cost %*u cpu-us %llu wall-us %llu", &cpuUs, &wallUs) != 2) {
        std::fprintf(stderr, "timer-cost: %s\n", cost.c_str());
        return false;
    }
    // The server's ticks are spread over the calls: 50 ticks of 10 ms over 100,000 calls make 5 us
    // each.
    std::printf("BrlTimer, no byte waiting (%d calls): host thread %.2f us CPU, %.2f us time, "
                "Wine server %.2f us CPU per call\n",
                calls, static_cast<double>(cpuUs) / calls, static_cast<double>(wallUs) / calls,
                serverTicks * SecondsPerTick() * 1e6 / calls);
    return true;
}

void PrintIdleTimerCpu(HostStubProcess& host, int seconds, int periodMs)
{
    long before = CpuTicks(host.Pid());
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    double cpu = (CpuTicks(host.Pid()) - before) * SecondsPerTick();
    // The number of calls is computed from the period, not counted: 10 s at 20 ms give 500. A
    // period longer than the whole wait would give 0 and spoil the division.
    const int calls = seconds * 1000 / periodMs;
    std::printf("idle %d s, BrlTimer every %d ms: host process %.2f s CPU, %.1f us per BrlTimer call (%d calls)\n",
                seconds, periodMs, cpu, cpu * 1e6 / calls, calls);
}

bool PrintResumeLatency(HostStubProcess& host, displaysim::DisplaySimulator& display, int cycles,
                        const std::function<std::vector<uint8_t>(uint8_t cell)>& shown)
{
    std::vector<int64_t> ns;
    for (int cycle = 0; cycle < cycles; ++cycle) {
        // Runs from 0x40 to 0x7F and then repeats. Neighbouring cycles differ, so the image of the
        // cycle before cannot pass for the new one.
        const uint8_t cell = static_cast<uint8_t>(0x40 + cycle % 64);
        host.Send("power 4");
        host.Expect("power");
        char command[32];
        std::snprintf(command, sizeof command, "display %02X", cell);
        host.Send(command);
        host.Expect("BrlDisplay");
        const int64_t resumed = displaysim::MonotonicNs();
        host.Send("power 7");
        if (!display.WaitForCells(shown(cell), std::chrono::milliseconds(5000))) {
            std::fprintf(stderr, "resume %d: the image did not come back\n", cycle);
            return false;
        }
        ns.push_back(displaysim::MonotonicNs() - resumed);
        // The reply to the resume is read only after the time is taken; left unread, it could be
        // mistaken for the next cycle's reply to "power 4".
        host.Expect("power");
    }
    PrintLatencies("resume -> current image", ns);
    return true;
}
