#include "LogReplay.h"

#include "ByteLog.h"
#include "DecodedFrame.h"
#include "DisplaySimulator.h"

#include <algorithm>
#include <istream>
#include <thread>

namespace displaysim {

LogReplay LogReplay::Read(std::istream& log)
{
    LogReplay replay;
    std::string line;
    while (std::getline(log, line)) {
        ByteLog::Entry entry;
        if (!ByteLog::ParseLine(line, entry)) continue;
        if (entry.direction == ByteLog::Direction::Sent)
            replay.driverBytes += entry.bytes.size();
        else
            replay.steps.push_back(Step{replay.driverBytes, entry.tick, std::move(entry.bytes)});
    }
    return replay;
}

LogReplay::Result LogReplay::Play(DisplaySimulator& display, std::chrono::milliseconds waitForDriver,
                                  std::chrono::milliseconds maxPause,
                                  const std::function<void(const std::string&)>& progress,
                                  const std::function<bool()>& stop) const
{
    Result result;
    const std::size_t base = display.State().receivedBytes;
    const Step* previous = nullptr;
    for (const Step& step : steps) {
        const std::size_t target = base + step.driverBytesBefore;
        // Waited for in slices, so that a stop is heard while the driver is awaited.
        const auto deadline = std::chrono::steady_clock::now() + waitForDriver;
        bool caughtUp = false;
        while (!caughtUp && !(stop && stop())) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) break;
            caughtUp = display.WaitUntil([target](const DisplayState& s) { return s.receivedBytes >= target; },
                                         std::min(left, std::chrono::milliseconds(200)));
        }
        if (stop && stop()) break;
        if (previous) {
            // Tick counts wrap after 49 days; the difference stays right across the wrap.
            std::chrono::milliseconds pause(static_cast<uint32_t>(step.tick - previous->tick));
            std::this_thread::sleep_for(std::min(pause, maxPause));
        }
        previous = &step;
        const bool sent = display.SendRaw(step.bytes);
        ++result.sent;
        if (!caughtUp) ++result.early;
        if (!sent) ++result.failed;
        if (progress)
            progress(std::string(sent ? "replayed " : "not sent ") + HexBytes(step.bytes) +
                     (caughtUp ? "" : " (the driver had not sent all it sent in the log)"));
    }
    return result;
}

} // namespace displaysim
