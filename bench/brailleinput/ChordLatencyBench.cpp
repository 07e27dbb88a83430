// Braille keyboard latency of ska24drv under Wine: from the last byte of a chord's release
// written by the simulated display until the stand-in's low-level keyboard hook has seen the
// chord's last injected key (its line read through the output pipe).
// Needs the environment of a Wine test run (scripts/bench.sh sets it up).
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
#include "LatencyFigures.h"
#include "MonotonicClock.h"
#include "WineBenchRun.h"

using namespace displaysim;
namespace fs = std::filesystem;

int main(int argc, char** argv)
{
    int chords = argc > 1 ? std::atoi(argv[1]) : 300;
    WineBenchRun run("chord-bench");
    if (!run.Ready()) return 2;
    const std::string& folder = run.Folder();
    fs::copy_file(HostStubProcess::DriverPath("ska24drv"), folder + "/ska24drv.kvd");
    // h: B1, B2, B5, typed as the letter's key.
    std::ofstream(folder + "/ska24drv.kmp", std::ios::binary)
        << "[VkeyMapping]\r\n1=B1\r\n2=B2\r\n5=B5\r\n[KeyDefine.global]\r\nB1&B2&B5=UC_0x68\r\n";
    DisplaySimulator display(DisplayConfig::ForModel("ska24drv", run.Com1()));
    HostStubProcess host;
    if (!run.StartHost(host, {HostStubProcess::WinePath(folder + "/ska24drv.kvd")})) return 1;
    host.Send("keyhook 1");
    host.Expect("keyhook");
    if (!run.InitDriver(host, "BrlInit 24", [&] { return display.WaitForStartupCommands(); })) return 1;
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
    PrintLatencies("chord release -> last injected key", ns);
    WineBenchRun::EndHost(host);
    return 0;
}
