#include "WineBenchRun.h"

#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "MonotonicClock.h"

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
    if (!mkdtemp(folder.data())) {
        std::perror(folder.c_str());
        return;
    }
    folder_ = folder;
    fs::copy_file(HostStubProcess::HostStubPath(), folder_ + "/hoststub.exe");
}

WineBenchRun::~WineBenchRun()
{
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
    int64_t reported = displaysim::MonotonicNs();
    if (line != expected) {
        std::fprintf(stderr, "press %d: %s\n", press, line.c_str());
        return false;
    }
    ns.push_back(reported - releasedNs);
    return true;
}
