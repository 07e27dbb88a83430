// The modular driver (slo80drv) under Wine, with the host stand-in calling BrlTimer every
// 20 ms and the simulated display:
//   keys:   from the last byte of a key release block written by the display until the
//           stand-in's line for the JFWKEYFUNC call is read (includes the output pipe);
//   timer:  CPU time of the host process over 10 s of BrlTimer calls with nothing to read,
//           per call;
//   replug: from plugging the display back in after the driver lost it until the display
//           shows the current image (the watchdog tries once a second).
// Needs the environment of a Wine test run (scripts/bench.sh sets it up).
// Usage: bench_modular_latency [key presses, default 200] [replug cycles, default 50]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "DisplaySimulator.h"
#include "HostStubProcess.h"
#include "MonotonicClock.h"

using namespace displaysim;
namespace fs = std::filesystem;

namespace {

constexpr int kTimerMs = 20;

void Print(const char* what, std::vector<int64_t> ns)
{
    std::sort(ns.begin(), ns.end());
    auto at = [&](double q) { return ns[static_cast<std::size_t>(q * (ns.size() - 1))] / 1e6; };
    std::printf("%-34s n=%zu  median %8.2f ms  p99 %8.2f ms  max %8.2f ms\n", what, ns.size(), at(0.5), at(0.99),
                at(1.0));
}

// utime + stime of a process, in clock ticks.
long CpuTicks(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::size_t close = text.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream rest(text.substr(close + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int i = 3; rest >> field; ++i) {
        if (i == 14) utime = std::stol(field);
        if (i == 15) {
            stime = std::stol(field);
            break;
        }
    }
    return utime + stime;
}

bool IsKey(const std::string& line) { return line.rfind("JFWKEYFUNC", 0) == 0; }

std::vector<uint8_t> Image(int i)
{
    std::vector<uint8_t> cells(84, 0);
    cells[0] = static_cast<uint8_t>(i % 255 + 1);
    return cells;
}

bool Acknowledged(DisplaySimulator& display)
{
    for (int i = 0; i < 500; ++i) {
        bool all = true;
        for (const DisplayModule& m : display.Modules()) all = all && m.acknowledged;
        if (all) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

}

int main(int argc, char** argv)
{
    const int presses = argc > 1 ? std::atoi(argv[1]) : 200;
    const int replugs = argc > 2 ? std::atoi(argv[2]) : 50;
    const char* ports = std::getenv("WINE_PORTS");
    if (!ports || !std::getenv("WINEPREFIX")) {
        std::fprintf(stderr, "WINEPREFIX and WINE_PORTS must be set (run scripts/bench.sh)\n");
        return 2;
    }
    std::string folder = fs::temp_directory_path().string() + "/modular-bench-XXXXXX";
    if (!mkdtemp(folder.data())) return 2;
    fs::copy_file(HostStubProcess::HostStubPath(), folder + "/hoststub.exe");

    DisplaySimulator display(DisplayConfig::ForModel("slo80drv", std::string(ports) + "/com1"));
    HostStubProcess host;
    if (!host.Start({"--timer", std::to_string(kTimerMs), HostStubProcess::WinePath(HostStubProcess::DriverPath("slo80drv"))},
                    folder + "/wine.log", folder + "/hoststub.exe")) {
        std::fprintf(stderr, "cannot start the host stand-in: %s\n", host.Error().c_str());
        return 1;
    }
    host.Expect("load");
    host.Send("init COM1:9600,n,8,1");
    if (host.Expect("BrlInit") != "BrlInit 1104" || !Acknowledged(display)) {
        std::fprintf(stderr, "the driver did not start\n");
        return 1;
    }
    std::printf("slo80drv, BrlTimer every %d ms\n", kTimerMs);

    std::vector<int64_t> keyNs;
    for (int i = 0; i < presses; ++i) {
        display.SendModuleData(0x4190, {0x02, 0x00, 0x01});
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        display.SendModuleData(0x4190, {0x02, 0x00, 0x00});
        int64_t released = display.SentFrames().back().lastByteNs;
        std::string line = host.WaitForLine(IsKey, std::chrono::milliseconds(5000));
        int64_t reported = MonotonicNs();
        if (line != "JFWKEYFUNC 0x8000003D 0") {
            std::fprintf(stderr, "press %d: %s\n", i, line.c_str());
            return 1;
        }
        keyNs.push_back(reported - released);
    }
    Print("key release -> JFWKEYFUNC", keyNs);

    long before = CpuTicks(host.Pid());
    std::this_thread::sleep_for(std::chrono::seconds(10));
    long ticks = CpuTicks(host.Pid()) - before;
    double seconds = ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
    std::printf("idle 10 s: host process %.2f s CPU, %.1f us per BrlTimer call (%d calls)\n", seconds,
                seconds * 1e6 / (10000.0 / kTimerMs), 10000 / kTimerMs);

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
    Print("replug -> current image shown", replugNs);

    host.Send("terminate");
    host.Expect("BrlTerminate");
    host.Close();
    fs::remove_all(folder);
    return 0;
}
