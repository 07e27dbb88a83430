// Latencies of a real driver under Wine, with the host stand-in and the simulated display:
//   display: from sending a changed image to the stand-in until the last byte of its cell
//            frame arrives at the display (includes the command pipe and Wine's dispatch);
//   keys:    from the last byte of a key release written by the display until the stand-in's
//            line for the JFWKEYFUNC call is read (includes the output pipe);
//   idle:    CPU time of the host process and of the Wine server over 10 s with the reader
//            thread waiting for input;
//   resume:  from the resume after a suspend until the display shows the image the host
//            changed meanwhile.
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
#include "ProcessCpu.h"
#include "WineBenchRun.h"

using namespace displaysim;

int main(int argc, char** argv)
{
    int changes = argc > 1 ? std::atoi(argv[1]) : 1000;
    int presses = argc > 2 ? std::atoi(argv[2]) : 500;
    int resumes = argc > 3 ? std::atoi(argv[3]) : 20;
    WineBenchRun run("driver-bench");
    if (!run.Ready()) return 2;

    const char* launcher = std::getenv("WINE");
    std::printf("%s with %s, launcher %s\n", HostStubProcess::DriverPath("ska24drv").c_str(),
                HostStubProcess::HostStubPath().c_str(), launcher != nullptr ? launcher : "wine");
    DisplaySimulator display(DisplayConfig::ForModel("ska24drv", run.Com1()));
    HostStubProcess host;
    int64_t starting = MonotonicNs();
    if (!run.StartHost(host, {HostStubProcess::WinePath(HostStubProcess::DriverPath("ska24drv"))})) return 1;
    int64_t loaded = MonotonicNs();
    if (!run.InitDriver(host, "BrlInit 24", [&] { return display.WaitForStartupCommands(); })) return 1;
    // Once each: program start and start-up are where an emulated host pays most.
    std::printf("host start -> driver loaded %.0f ms; BrlInit -> start-up commands on the display %.0f ms\n",
                (loaded - starting) / 1e6, (MonotonicNs() - loaded) / 1e6);

    std::vector<int64_t> displayNs;
    for (int i = 0; i < changes; ++i) {
        std::size_t frames = display.FrameCount(FrameKind::Cells);
        char command[64];
        std::snprintf(command, sizeof command, "display %02X %02X %02X", i % 255 + 1, (i / 255) % 256, i % 7);
        int64_t sent = MonotonicNs();
        host.Send(command);
        if (!display.WaitForCellFrames(frames + 1, std::chrono::milliseconds(5000))) {
            std::fprintf(stderr, "frame %d did not arrive\n", i);
            return 1;
        }
        displayNs.push_back(LastFrameNs(display, FrameKind::Cells) - sent);
        host.Expect("BrlDisplay");
    }
    PrintLatencies("display change -> frame", displayNs);

    std::vector<int64_t> keyNs;
    for (int i = 0; i < presses; ++i) {
        display.PressKey(KeyMessage::Msg24, 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        display.ReleaseKey(KeyMessage::Msg24, 1);
        int64_t released = display.SentFrames().back().lastByteNs;
        if (!TakeKeyLatency(host, released, "JFWKEYFUNC 0x80000001 0", i, keyNs)) return 1;
    }
    PrintLatencies("key release -> JFWKEYFUNC", keyNs);

    pid_t server = WineServerOf(run.Prefix());
    long hostBefore = CpuTicks(host.Pid()), serverBefore = server ? CpuTicks(server) : 0;
    std::this_thread::sleep_for(std::chrono::seconds(10));
    long hostTicks = CpuTicks(host.Pid()) - hostBefore;
    long serverTicks = server ? CpuTicks(server) - serverBefore : 0;
    double tick = SecondsPerTick();
    std::printf("idle 10 s, reader thread waiting: host process %.2f s CPU, Wine server %.2f s CPU\n",
                hostTicks * tick, serverTicks * tick);

    auto shown = [](uint8_t cell) {
        std::vector<uint8_t> cells(24, 0);
        cells[0] = cell;
        return cells;
    };
    if (!PrintResumeLatency(host, display, resumes, shown)) return 1;

    WineBenchRun::EndHost(host);
    return 0;
}
