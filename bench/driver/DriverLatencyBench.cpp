// Latencies of a real driver under Wine, with the host stand-in and the simulated display:
//   display: from sending a changed image to the stand-in until the last byte of its cell
//            frame arrives at the display (includes the command pipe and Wine's dispatch);
//   keys:    from the last byte of a key release written by the display until the stand-in's
//            line for the JFWKEYFUNC call is read (includes the output pipe);
//   idle:    CPU time of the host process and of the Wine server over 10 s with the reader
//            thread waiting for input.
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

void Print(const char* what, std::vector<int64_t> ns)
{
    std::sort(ns.begin(), ns.end());
    auto at = [&](double q) { return ns[static_cast<std::size_t>(q * (ns.size() - 1))] / 1e6; };
    std::printf("%-28s n=%zu  median %7.2f ms  p99 %7.2f ms  max %7.2f ms\n", what, ns.size(), at(0.5), at(0.99),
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

}

int main(int argc, char** argv)
{
    int changes = argc > 1 ? std::atoi(argv[1]) : 1000;
    int presses = argc > 2 ? std::atoi(argv[2]) : 500;
    const char* ports = std::getenv("WINE_PORTS");
    const char* prefix = std::getenv("WINEPREFIX");
    if (!ports || !prefix) {
        std::fprintf(stderr, "WINEPREFIX and WINE_PORTS must be set (run scripts/bench.sh)\n");
        return 2;
    }
    std::string folder = fs::temp_directory_path().string() + "/driver-bench-XXXXXX";
    if (!mkdtemp(folder.data())) return 2;
    fs::copy_file(HostStubProcess::HostStubPath(), folder + "/hoststub.exe");

    const char* launcher = std::getenv("WINE");
    std::printf("%s with %s, launcher %s\n", HostStubProcess::DriverPath("ska24drv").c_str(),
                HostStubProcess::HostStubPath().c_str(), launcher != nullptr ? launcher : "wine");
    DisplaySimulator display(DisplayConfig::ForModel("ska24drv", std::string(ports) + "/com1"));
    HostStubProcess host;
    int64_t starting = MonotonicNs();
    if (!host.Start({HostStubProcess::WinePath(HostStubProcess::DriverPath("ska24drv"))}, folder + "/wine.log",
                    folder + "/hoststub.exe")) {
        std::fprintf(stderr, "cannot start the host stand-in: %s\n", host.Error().c_str());
        return 1;
    }
    host.Expect("load");
    int64_t loaded = MonotonicNs();
    host.Send("init COM1:9600,n,8,1");
    if (host.Expect("BrlInit") != "BrlInit 24" || !display.WaitForStartupCommands()) {
        std::fprintf(stderr, "the driver did not start\n");
        return 1;
    }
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
        int64_t arrived = 0;
        for (const DecodedFrame& frame : display.Frames())
            if (frame.kind == FrameKind::Cells) arrived = frame.lastByteNs;
        displayNs.push_back(arrived - sent);
        host.Expect("BrlDisplay");
    }
    Print("display change -> frame", displayNs);

    std::vector<int64_t> keyNs;
    for (int i = 0; i < presses; ++i) {
        display.PressKey(KeyMessage::Msg24, 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        display.ReleaseKey(KeyMessage::Msg24, 1);
        int64_t released = display.SentFrames().back().lastByteNs;
        std::string line = host.WaitForLine(IsKey, std::chrono::milliseconds(5000));
        int64_t reported = MonotonicNs();
        if (line != "JFWKEYFUNC 0x80000001 0") {
            std::fprintf(stderr, "press %d: %s\n", i, line.c_str());
            return 1;
        }
        keyNs.push_back(reported - released);
    }
    Print("key release -> JFWKEYFUNC", keyNs);

    pid_t server = WineServer(prefix);
    long hostBefore = CpuTicks(host.Pid()), serverBefore = server ? CpuTicks(server) : 0;
    std::this_thread::sleep_for(std::chrono::seconds(10));
    long hostTicks = CpuTicks(host.Pid()) - hostBefore;
    long serverTicks = server ? CpuTicks(server) - serverBefore : 0;
    double tick = 1.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
    std::printf("idle 10 s, reader thread waiting: host process %.2f s CPU, Wine server %.2f s CPU\n",
                hostTicks * tick, serverTicks * tick);

    host.Send("terminate");
    host.Expect("BrlTerminate");
    host.Close();
    fs::remove_all(folder);
    return 0;
}
