// sru80drv or slo80drv under Wine with the host changing its text every 20 ms, once with the display taking
// the bytes as fast as the pseudo-terminal passes them and once at the speed the driver set on
// its port (19200 baud unless given), as a real serial line takes them, behind each transport
// given (a UART, a USB bridge, a Bluetooth link):
//   behind: from the moment the host's text changed until the display has the whole frame of
//           that text (texts the host never showed, because a call held it past the next
//           change, are not counted);
//   held:   how long each BrlDisplay call held the host's thread;
// both for all texts and for the last quarter of them (3000 texts, a minute, unless given), when
// a line slower than the host has filled every queue on the way to the display.
// The host's clock (its performance counter) is tied to the display's (CLOCK_MONOTONIC) once,
// around the start of the run; the figures carry that uncertainty.
// Needs the environment of a Wine test run (scripts/bench.sh sets it up).
#include <cstdio>
#include <cstdlib>
#include <chrono>
#include <map>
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

constexpr int kTextCells = 80;
constexpr int kPeriodMs = 20;

struct Call {
    uint32_t text;
    int64_t startNs; // on the display's clock
    int64_t heldNs;
    int result; // of BrlDisplay: 0 is a failed send
};

// The first two text cells of a frame: the text's number.
bool TextOf(const DecodedFrame& frame, uint32_t& text)
{
    const bool cells = frame.kind == FrameKind::Cells ||
                       (frame.kind == FrameKind::ModuleCells && (frame.moduleType == 0x4180 || frame.moduleType == 0x4181));
    if (!cells || frame.payload.size() < 2) return false;
    text = frame.payload[0] | frame.payload[1] << 8;
    return true;
}

bool Measure(const WineBenchRun& run, const char* model, int lineSpeed, Transport transport, int baud, int texts)
{
    const bool modular = std::string(model).rfind("slo", 0) == 0;
    DisplayConfig config = DisplayConfig::ForModel(model, run.Com1());
    config.lineSpeed = lineSpeed;
    config.transport = transport;
    DisplaySimulator display(config);
    HostStubProcess host;
    if (!run.StartHost(host, {"--timer", "20", HostStubProcess::WinePath(HostStubProcess::DriverPath(model))}))
        return false;
    if (!WineBenchRun::InitDriver(
            host, "BrlInit 1104",
            [&] { return modular ? display.WaitForModulesAcknowledged(std::chrono::seconds(5)) : display.WaitForStartupCommands(); },
            std::to_string(baud) + ",n,8,1"))
        return false;

    std::string command = "display-run " + std::to_string(kPeriodMs) + " " + std::to_string(texts);
    for (int i = 0; i < kTextCells; ++i) command += i < 2 ? " 00" : " 3F";
    const int64_t sent = MonotonicNs();
    host.Send(command);
    const std::string begin = host.Expect("display-run begin");
    const int64_t answered = MonotonicNs();
    unsigned long long beginUs = 0;
    if (std::sscanf(begin.c_str(), "display-run begin clock-us %llu", &beginUs) != 1) {
        std::fprintf(stderr, "display-run: %s\n", begin.c_str());
        return false;
    }
    // The host read its clock somewhere between sending and reading the answer.
    const int64_t offsetNs = (sent + answered) / 2 - static_cast<int64_t>(beginUs) * 1000;
    const int64_t beginNs = static_cast<int64_t>(beginUs) * 1000 + offsetNs;

    std::vector<Call> calls;
    unsigned long long skippedTexts = 0;
    for (;;) {
        const std::string line = host.Expect("display-run ", std::chrono::milliseconds(60000));
        unsigned text = 0;
        unsigned long long startUs = 0, heldUs = 0;
        int result = 0;
        if (std::sscanf(line.c_str(), "display-run %u start-us %llu held-us %llu result %d", &text, &startUs, &heldUs,
                        &result) == 4) {
            calls.push_back(
                {text, static_cast<int64_t>(startUs) * 1000 + offsetNs, static_cast<int64_t>(heldUs) * 1000, result});
            continue;
        }
        if (std::sscanf(line.c_str(), "display-run end skipped %llu", &skippedTexts) == 1) break;
        std::fprintf(stderr, "display-run: %s\n", line.c_str());
        return false;
    }
    const uint32_t last = calls.back().text;
    if (!display.WaitUntil(
            [&](const DisplayState& s) {
                return s.cells.size() >= 2 && s.cells[0] == (last & 0xFF) && s.cells[1] == (last >> 8);
            },
            std::chrono::milliseconds(120000))) {
        std::fprintf(stderr, "the last text did not reach the display\n");
        return false;
    }

    std::map<uint32_t, int64_t> shownNs; // the first frame of each text
    for (const DecodedFrame& frame : display.Frames()) {
        uint32_t text = 0;
        if (TextOf(frame, text)) shownNs.emplace(text, frame.lastByteNs);
    }
    // All texts, and the last quarter: by then a line slower than the host has filled every
    // queue on its way, and what is left is how the driver and the line share the work.
    std::vector<int64_t> behind, held, lateBehind, lateHeld;
    std::size_t lost = 0;
    std::size_t failed = 0;
    const uint32_t lateFrom = static_cast<uint32_t>(texts) * 3 / 4;
    for (const Call& call : calls) {
        held.push_back(call.heldNs);
        if (call.result == 0) ++failed;
        if (call.text >= lateFrom) lateHeld.push_back(call.heldNs);
        auto shown = shownNs.find(call.text);
        if (shown == shownNs.end()) {
            ++lost;
            continue;
        }
        behind.push_back(shown->second - (beginNs + static_cast<int64_t>(call.text) * kPeriodMs * 1000000));
        if (call.text >= lateFrom) lateBehind.push_back(behind.back());
    }
    if (lineSpeed == 0)
        std::printf("-- %s, line as fast as the pseudo-terminal, port %d baud --\n", model, baud);
    else
        std::printf("-- %s, line at the port's speed, %d baud, behind %s --\n", model, baud, TransportName(transport));
    std::printf("texts %d every %d ms, %zu shown by the host (%llu skipped while it was held), %zu calls failed, "
                "%zu texts never reached the display; clocks tied within %.2f ms\n",
                texts, kPeriodMs, calls.size(), skippedTexts, failed, lost, (answered - sent) / 2e6);
    PrintLatencies("text changed -> on the display", behind);
    PrintLatencies("BrlDisplay holds the host", held);
    PrintLatencies("  last quarter: changed -> shown", lateBehind);
    PrintLatencies("  last quarter: BrlDisplay holds", lateHeld);
    if (!behind.empty())
        std::printf("%-36s %7.2f ms (first text) -> %7.2f ms (last text)\n", "behind", behind.front() / 1e6,
                    behind.back() / 1e6);
    WineBenchRun::EndHost(host);
    return true;
}

}

int main(int argc, char** argv)
{
    int texts = argc > 1 ? std::atoi(argv[1]) : 3000;
    int baud = argc > 2 ? std::atoi(argv[2]) : 19200;
    const char* model = argc > 3 ? argv[3] : "sru80drv";
    // What is behind the port at line speed: usb, uart or bluetooth (several, by commas).
    const std::string transports = argc > 4 ? argv[4] : "usb";
    WineBenchRun run("line-speed-bench");
    if (!run.Ready()) return 2;
    if (!Measure(run, model, 0, Transport::UsbBridge, baud, texts)) return 1;
    std::size_t from = 0;
    while (from <= transports.size()) {
        std::size_t comma = transports.find(',', from);
        if (comma == std::string::npos) comma = transports.size();
        Transport transport;
        if (!ParseTransport(transports.substr(from, comma - from), transport)) {
            std::fprintf(stderr, "transports: uart, usb or bluetooth, by commas\n");
            return 2;
        }
        if (!Measure(run, model, DisplayConfig::kLineSpeedOfPort, transport, baud, texts)) return 1;
        from = comma + 1;
    }
    return 0;
}
