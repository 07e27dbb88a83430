// The modular driver (slo80drv) under Wine, with the host stand-in calling BrlTimer every
// 20 ms and the simulated display:
//   keys:   from the last byte of a key release block written by the display until the
//           stand-in's line for the JFWKEYFUNC call is read (includes the output pipe);
//   timer:  CPU time of the host process over 10 s of BrlTimer calls with nothing to read,
//           per call; and one call with nothing to read, many times over, as for the polling
//           driver;
//   replug: from plugging the display back in after the driver lost it until the display
//           shows the current image (the watchdog tries once a second);
//   resume: from the resume after a suspend until the display shows the image the host
//           changed meanwhile (the modules found again first).
// Needs the environment of a Wine test run (scripts/bench.sh sets it up).
// Usage: bench_modular_latency [key presses, default 200] [replug cycles, default 50]
//                              [BrlTimer calls in a row, default 20000] [resumes, default 20]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "DisplaySimulator.h"
#include "HostStubProcess.h"
#include "LatencyFigures.h"
#include "MonotonicClock.h"
#include "WineBenchRun.h"

using namespace displaysim;

namespace {

constexpr int kTimerMs = 20;

std::vector<uint8_t> Image(int i)
{
    std::vector<uint8_t> cells(84, 0);
    cells[0] = static_cast<uint8_t>(i % 255 + 1);
    return cells;
}

}

int main(int argc, char** argv)
{
    const int presses = argc > 1 ? std::atoi(argv[1]) : 200;
    const int replugs = argc > 2 ? std::atoi(argv[2]) : 50;
    const int timerCalls = argc > 3 ? std::atoi(argv[3]) : 20000;
    const int resumes = argc > 4 ? std::atoi(argv[4]) : 20;
    WineBenchRun run("modular-bench");
    if (!run.Ready()) return 2;

    DisplaySimulator display(DisplayConfig::ForModel("slo80drv", run.Com1()));
    HostStubProcess host;
    if (!run.StartHost(host, {"--timer", std::to_string(kTimerMs),
                              HostStubProcess::WinePath(HostStubProcess::DriverPath("slo80drv"))}))
        return 1;
    if (!run.InitDriver(host, "BrlInit 1104", [&] { return display.WaitForModulesAcknowledged(std::chrono::seconds(5)); })) return 1;
    std::printf("slo80drv, BrlTimer every %d ms\n", kTimerMs);

    std::vector<int64_t> keyNs;
    for (int i = 0; i < presses; ++i) {
        display.SendModuleData(0x4190, {0x02, 0x00, 0x01});
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        display.SendModuleData(0x4190, {0x02, 0x00, 0x00});
        int64_t released = display.SentFrames().back().lastByteNs;
        if (!TakeKeyLatency(host, released, "JFWKEYFUNC 0x8000003D 0", i, keyNs)) return 1;
    }
    PrintLatencies("key release -> JFWKEYFUNC", keyNs);

    PrintIdleTimerCpu(host, 10, kTimerMs);
    // The same calls with the stand-in's timer off, as measured for the polling driver.
    host.Send("timer-every 0");
    host.Expect("timer-every");
    if (!PrintTimerCost(host, run.Prefix(), timerCalls)) return 1;
    host.Send("timer-every " + std::to_string(kTimerMs));
    host.Expect("timer-every");

    std::vector<int64_t> replugNs;
    int shown = 0;
    for (int cycle = 0; cycle < replugs; ++cycle) {
        display.Unplug();
        for (int i = 0; i < 7; ++i) {  // the sixth failed send closes the port; the last is the image to come back
            char command[32];
            std::snprintf(command, sizeof command, "display %02X", ++shown % 255 + 1);
            host.Send(command);
            host.Expect("BrlDisplay");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100 + 37 * cycle % 900));  // any point of the watchdog's second
        int64_t plugged = MonotonicNs();
        display.Plug();
        if (!display.WaitForCells(Image(shown), std::chrono::milliseconds(5000))) {
            std::fprintf(stderr, "replug %d: the image did not come back\n", cycle);
            return 1;
        }
        replugNs.push_back(MonotonicNs() - plugged);
    }
    PrintLatencies("replug -> current image shown", replugNs);
    if (!PrintResumeLatency(host, display, resumes, [](uint8_t cell) { return Image(cell - 1); })) return 1;

    WineBenchRun::EndHost(host);
    return 0;
}
