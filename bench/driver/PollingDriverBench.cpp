// A driver that polls its port in BrlTimer (sru40drv) under Wine, with the host stand-in
// and the simulated display:
//   keys:   from the last byte of a key release written by the display until the stand-in's
//           line for the JFWKEYFUNC call is read, the host calling BrlTimer every 20 ms;
//   timer:  CPU time and time of one BrlTimer call with no byte waiting (the host's thread,
//           and the Wine server, which serves the port's reads);
//   replug: from plugging a lost display back in until it shows the current image again
//           (the watchdog tries once a second).
// Needs the environment of a Wine test run (scripts/bench.sh sets it up).
#include <dirent.h>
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

constexpr const char* kModel = "sru40drv";

void Print(const char* what, std::vector<int64_t> ns)
{
    std::sort(ns.begin(), ns.end());
    auto at = [&](double q) { return ns[static_cast<std::size_t>(q * (ns.size() - 1))] / 1e6; };
    std::printf("%-34s n=%zu  median %7.2f ms  p99 %7.2f ms  max %7.2f ms\n", what, ns.size(), at(0.5), at(0.99),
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

// The Wine server of this prefix.
pid_t WineServer(const std::string& prefix)
{
    DIR* proc = opendir("/proc");
    for (dirent* entry; (entry = readdir(proc));) {
        pid_t pid = std::atoi(entry->d_name);
        if (pid <= 0) continue;
        std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
        std::string name;
        std::getline(comm, name);
        if (name.rfind("wineserver", 0) != 0) continue;
        std::ifstream environ("/proc/" + std::to_string(pid) + "/environ");
        std::string env((std::istreambuf_iterator<char>(environ)), std::istreambuf_iterator<char>());
        if (env.find("WINEPREFIX=" + prefix + '\0') != std::string::npos) {
            closedir(proc);
            return pid;
        }
    }
    closedir(proc);
    return 0;
}

bool IsKey(const std::string& line) { return line.rfind("JFWKEYFUNC", 0) == 0; }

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
    const char* ports = std::getenv("WINE_PORTS");
    const char* prefix = std::getenv("WINEPREFIX");
    if (!ports || !prefix) {
        std::fprintf(stderr, "WINEPREFIX and WINE_PORTS must be set (run scripts/bench.sh)\n");
        return 2;
    }
    std::string folder = fs::temp_directory_path().string() + "/polling-bench-XXXXXX";
    if (!mkdtemp(folder.data())) return 2;
    fs::copy_file(HostStubProcess::HostStubPath(), folder + "/hoststub.exe");

    DisplaySimulator display(DisplayConfig::ForModel(kModel, std::string(ports) + "/com1"));
    HostStubProcess host;
    if (!host.Start({HostStubProcess::WinePath(HostStubProcess::DriverPath(kModel))}, folder + "/wine.log",
                    folder + "/hoststub.exe")) {
        std::fprintf(stderr, "cannot start the host stand-in: %s\n", host.Error().c_str());
        return 1;
    }
    host.Expect("load");
    host.Send("init COM1:9600,n,8,1");
    if (host.Expect("BrlInit") != "BrlInit 40" || !display.WaitForStartupCommands()) {
        std::fprintf(stderr, "the driver did not start\n");
        return 1;
    }

    // No timer yet: one BrlTimer call with nothing waiting, many times over.
    pid_t server = WineServer(prefix);
    long serverBefore = server ? CpuTicks(server) : 0;
    host.Send("timer-cost " + std::to_string(timerCalls));
    std::string cost = host.Expect("timer-cost", std::chrono::milliseconds(600000));
    long serverTicks = server ? CpuTicks(server) - serverBefore : 0;
    unsigned long long cpuUs = 0, wallUs = 0;
    if (std::sscanf(cost.c_str(), "timer-cost %*u cpu-us %llu wall-us %llu", &cpuUs, &wallUs) != 2) {
        std::fprintf(stderr, "timer-cost: %s\n", cost.c_str());
        return 1;
    }
    double tick = 1.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
    std::printf("BrlTimer, no byte waiting (%d calls): host thread %.2f us CPU, %.2f us time, "
                "Wine server %.2f us CPU per call\n",
                timerCalls, static_cast<double>(cpuUs) / timerCalls, static_cast<double>(wallUs) / timerCalls,
                serverTicks * tick * 1e6 / timerCalls);

    host.Send("timer-every 20");
    host.Expect("timer-every");
    std::vector<int64_t> keyNs;
    for (int i = 0; i < presses; ++i) {
        display.PressKey(KeyMessage::Msg24, 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        display.ReleaseKey(KeyMessage::Msg24, 1);
        int64_t released = display.SentFrames().back().lastByteNs;
        std::string line = host.WaitForLine(IsKey, std::chrono::milliseconds(5000));
        int64_t reported = MonotonicNs();
        if (line != "JFWKEYFUNC 0x80000001 0") {
            std::fprintf(stderr, "press %d: %s\n", i, line.c_str());
            return 1;
        }
        keyNs.push_back(reported - released);
        // Presses a user makes are not in step with the host's timer.
        std::this_thread::sleep_for(std::chrono::milliseconds(7 + i % 13));
    }
    Print("key release -> JFWKEYFUNC (20 ms)", keyNs);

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
        int64_t arrived = 0;
        for (const DecodedFrame& frame : display.Frames())
            if (frame.kind == FrameKind::Cells) arrived = frame.lastByteNs;
        replugNs.push_back(arrived - plugged);
    }
    Print("replug -> current image", replugNs);

    host.Send("terminate");
    host.Expect("BrlTerminate");
    host.Close();
    fs::remove_all(folder);
    return 0;
}
