// Braille keyboard latency of ska24drv under Wine: from the last byte of a chord's release
// written by the simulated display until the stand-in's low-level keyboard hook has seen the
// chord's last injected key (its line read through the output pipe).
// Needs the environment of a Wine test run (scripts/bench.sh sets it up).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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
    std::printf("%-36s n=%zu  median %7.2f ms  p99 %7.2f ms  max %7.2f ms\n", what, ns.size(), at(0.5), at(0.99),
                at(1.0));
}
}

int main(int argc, char** argv)
{
    int chords = argc > 1 ? std::atoi(argv[1]) : 300;
    const char* ports = std::getenv("WINE_PORTS");
    if (!ports || !std::getenv("WINEPREFIX")) {
        std::fprintf(stderr, "WINEPREFIX and WINE_PORTS must be set (run scripts/bench.sh)\n");
        return 2;
    }
    std::string folder = fs::temp_directory_path().string() + "/chord-bench-XXXXXX";
    if (!mkdtemp(folder.data())) return 2;
    fs::copy_file(HostStubProcess::HostStubPath(), folder + "/hoststub.exe");
    fs::copy_file(HostStubProcess::DriverPath("ska24drv"), folder + "/ska24drv.kvd");
    // h: B1, B2, B5, typed as the letter's key.
    std::ofstream(folder + "/ska24drv.kmp", std::ios::binary)
        << "[VkeyMapping]\r\n1=B1\r\n2=B2\r\n5=B5\r\n[KeyDefine.global]\r\nB1&B2&B5=UC_0x68\r\n";
    DisplaySimulator display(DisplayConfig::ForModel("ska24drv", std::string(ports) + "/com1"));
    HostStubProcess host;
    if (!host.Start({HostStubProcess::WinePath(folder + "/ska24drv.kvd")}, folder + "/wine.log",
                    folder + "/hoststub.exe")) {
        std::fprintf(stderr, "cannot start the host stand-in: %s\n", host.Error().c_str());
        return 1;
    }
    host.Expect("load");
    host.Send("keyhook 1");
    host.Expect("keyhook");
    host.Send("init COM1:9600,n,8,1");
    if (host.Expect("BrlInit") != "BrlInit 24" || !display.WaitForStartupCommands()) {
        std::fprintf(stderr, "the driver did not start\n");
        return 1;
    }
    std::vector<int64_t> ns;
    for (int i = 0; i < chords; ++i) {
        for (uint16_t held : {0x01, 0x03, 0x13}) {
            display.SendKeyField(KeyMessage::Msg33, held);
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
        }
        display.SendKeyField(KeyMessage::Msg33, 0);
        int64_t released = display.SentFrames().back().lastByteNs;
        std::string line = host.WaitForLine([](const std::string& l) { return l.rfind("KEY up 0x48", 0) == 0; },
                                            std::chrono::milliseconds(5000));
        int64_t seen = MonotonicNs();
        if (line.rfind("KEY up 0x48", 0) != 0) {
            std::fprintf(stderr, "chord %d: %s\n", i, line.c_str());
            return 1;
        }
        ns.push_back(seen - released);
        host.TakeCollected();
    }
    Print("chord release -> last injected key", ns);
    host.Send("terminate");
    host.Expect("BrlTerminate");
    host.Close();
    fs::remove_all(folder);
    return 0;
}
