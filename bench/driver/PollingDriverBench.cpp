// A driver that polls its port in BrlTimer (sru40drv) under Wine, with the host stand-in
// and the simulated display:
//   keys:   from the last byte of a key release written by the display until the stand-in's
//           line for the JFWKEYFUNC call is read, the host calling BrlTimer every 20 ms;
//   timer:  CPU time and time of one BrlTimer call with no byte waiting (the host's thread,
//           and the Wine server, which serves the port's reads); and the host process's CPU
//           time over 10 s of BrlTimer calls every 20 ms with nothing to read, per call, as
//           for the modular driver;
//   replug: from plugging a lost display back in until it shows the current image again
//           (the watchdog tries once a second);
//   resume: from the resume after a suspend until the display shows the image the host
//           changed meanwhile.
// Needs the environment of a Wine test run (scripts/bench.sh sets it up).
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

constexpr const char* kModel = "sru40drv";

std::vector<uint8_t> Image(int value)
{
    std::vector<uint8_t> cells(40, 0);
    cells[0] = static_cast<uint8_t>(value);
    return cells;
}

}

int main(int argc, char** argv)
{
    int presses = argc > 1 ? std::atoi(argv[1]) : 200;
    int timerCalls = argc > 2 ? std::atoi(argv[2]) : 20000;
    int replugs = argc > 3 ? std::atoi(argv[3]) : 50;
    int resumes = argc > 4 ? std::atoi(argv[4]) : 20;
    WineBenchRun run("polling-bench");
    if (!run.Ready()) return 2;

    DisplaySimulator display(DisplayConfig::ForModel(kModel, run.Com1()));
    HostStubProcess host;
    if (!run.StartHost(host, {HostStubProcess::WinePath(HostStubProcess::DriverPath(kModel))})) return 1;
    if (!run.InitDriver(host, "BrlInit 40", [&] { return display.WaitForStartupCommands(); })) return 1;

    // No timer yet: one BrlTimer call with nothing waiting, many times over.
    if (!PrintTimerCost(host, run.Prefix(), timerCalls)) return 1;

    host.Send("timer-every 20");
    host.Expect("timer-every");
    PrintIdleTimerCpu(host, 10, 20);
    std::vector<int64_t> keyNs;
    for (int i = 0; i < presses; ++i) {
        display.PressKey(KeyMessage::Msg24, 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        display.ReleaseKey(KeyMessage::Msg24, 1);
        int64_t released = display.SentFrames().back().lastByteNs;
        if (!TakeKeyLatency(host, released, "JFWKEYFUNC 0x80000001 0", i, keyNs)) return 1;
        // Presses a user makes are not in step with the host's timer.
        std::this_thread::sleep_for(std::chrono::milliseconds(7 + i % 13));
    }
    PrintLatencies("key release -> JFWKEYFUNC (20 ms)", keyNs);

    std::vector<int64_t> replugNs;
    int shown = 0;
    for (int i = 0; i < replugs; ++i) {
        display.Unplug();
        for (int n = 0; n < 6; ++n) {  // six failed sends close the port
            char command[32];
            std::snprintf(command, sizeof command, "display %02X", ++shown % 200 + 1);
            host.Send(command);
            host.Expect("BrlDisplay");
        }
        // Somewhere in the watchdog's second, as a user plugs the cable back.
        std::this_thread::sleep_for(std::chrono::milliseconds(100 + (i * 137) % 900));
        int64_t plugged = MonotonicNs();
        display.Plug();
        if (!display.WaitForCells(Image(shown % 200 + 1), std::chrono::milliseconds(10000))) {
            std::fprintf(stderr, "replug %d: the image did not come back\n", i);
            return 1;
        }
        replugNs.push_back(LastFrameNs(display, FrameKind::Cells) - plugged);
    }
    PrintLatencies("replug -> current image", replugNs);
    if (!PrintResumeLatency(host, display, resumes, [](uint8_t cell) { return Image(cell); })) return 1;

    WineBenchRun::EndHost(host);
    return 0;
}
