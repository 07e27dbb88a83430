#include "LifecycleModel.h"

namespace {

constexpr int kFailedSendsThatClose = 6;
constexpr int64_t kFirstQueryWaitMs = 1000;
constexpr std::size_t kMostQueriesInAWait = 3;

bool Query(const unsigned char* bytes, int length)
{
    static const unsigned char kQuery[] = {0x1B, 0x50, 0x05, 0x00, 0x00, 0x00, 0x00, 0x04};
    if (length != static_cast<int>(sizeof kQuery)) return false;
    for (int i = 0; i < length; ++i)
        if (bytes[i] != kQuery[i]) return false;
    return true;
}

// The two start-up commands go out once at BrlInit; their writes are not frame sends.
bool StartupCommand(const unsigned char* bytes, int length)
{
    if (length == 2) return bytes[0] == 0x1B && bytes[1] == 0x05;
    if (length == 4) return bytes[0] == 0x1B && bytes[1] == 0x12 && bytes[2] == 0x01 && bytes[3] == 0x01;
    return false;
}

}

void LifecycleModel::Call(Step what, int argument, bool right)
{
    step = what;
    arg = argument;
    if (what == Step::Init) rightPort = right;
    locked = false;
    applied = false;
    resumeWaited = false;
}

void LifecycleModel::Locked(const View& view)
{
    if (step == Step::None || step == Step::Terminate || locked) return;
    locked = true;
    before = view;
    writesBefore = writes;
    heldBefore = HeldPorts();
    openBefore = static_cast<int>(ports.size());
}

std::string LifecycleModel::Unlocking(const View& view)
{
    if (step == Step::None || step == Step::Terminate || !locked || applied) return "";
    if (step == Step::Power && arg == 7 && power != 0 && !resumeWaited) {
        // A resume waits for the display without the lock: the reopen comes in the next hold.
        resumeWaited = true;
        locked = false;
        return "";
    }
    applied = true;
    return Apply(view);
}

std::string LifecycleModel::Returned(const View&)
{
    const Step was = step;
    step = Step::None;
    if (was != Step::Terminate) return "";
    running = false;
    asleep = false;
    if (HeldPorts() > 0) return "the port is still held after BrlTerminate";
    return "";
}

int LifecycleModel::HeldPorts() const
{
    int held = 0;
    for (const auto& entry : ports)
        if (!entry.second.byWorker || entry.second.used) ++held;
    return held;
}

std::string LifecycleModel::Apply(const View& view)
{
    // The line stayed as it was through the step: an open on it must succeed.
    const bool steady = before.plugged && view.plugged && before.connection == view.connection;
    // No port of the watchdog in the way (it opens without the lock, and drops what it finds
    // taken); ports.empty() below asks the same of the end of the step.
    const bool free = openBefore == heldBefore;
    switch (step) {
    case Step::Init:
        running = true;
        asleep = false;
        if (rightPort && steady && ports.empty()) return "BrlInit on a plugged line holds no port";
        if (ports.empty() && !view.watchdog) return "BrlInit without a port starts no watchdog";
        return "";
    case Step::Sleep:
        if (!running) {
            if (writes != writesBefore && !before.frameWaiting) return "BrlSleep outside a session wrote to the line";
            return "";
        }
        if ((arg != 0) == asleep) {
            // A frame that waited for the line goes out with any call, and may be the sixth
            // failed send, which lets the keys go.
            if (before.frameWaiting) return "";
            if (writes != writesBefore) return "a BrlSleep that repeats the state wrote to the line";
            if (view.keys != before.keys) return "a BrlSleep that repeats the state changed the keys held";
            return "";
        }
        asleep = arg != 0;
        if (asleep) return HeldPorts() > 0 ? "the port is still held after BrlSleep(1)" : "";
        if (rightPort && steady && free && power == 0 && ports.empty())
            return "the port is not held after BrlSleep(0) on a plugged line";
        return "";
    case Step::Power: {
        if (arg == 0 || arg == 4) {
            power = arg == 0 ? 1 : 2;
            if (HeldPorts() > 0) return "the port is still held after power event " + std::to_string(arg);
            return "";
        }
        if (arg != 2 && arg != 6 && arg != 7) return "";
        const bool reopens = arg == 6 || power != 0;
        power = 0;
        if (asleep && HeldPorts() > 0) return "power event " + std::to_string(arg) + " opened the port the host put to sleep";
        if (reopens && running && !asleep && rightPort && steady && free && ports.empty())
            return "the port is not held after power event " + std::to_string(arg) + " on a plugged line";
        return "";
    }
    default:
        return "";
    }
}

std::string LifecycleModel::OnLine(const SimulatedDisplay::LineEvent& event, bool byWorker, const View& view)
{
    using Kind = SimulatedDisplay::LineEvent::Kind;
    if (event.kind == Kind::Opened) {
        Port port;
        port.byWorker = byWorker;
        // A modular device reopens its own port for the host's wake-up or a resume.
        if (modular && !byWorker && (step == Step::Sleep || step == Step::Power)) {
            port.failures = keptFailures;
            port.failedSinceRefresh = keptFailedSinceRefresh;
        }
        ports[event.port] = port;
        // A device opened afresh starts with the system running.
        if (!byWorker) power = 0;
        return "";
    }
    auto it = ports.find(event.port);
    if (it == ports.end()) return "";
    Port& port = it->second;
    if (event.kind == Kind::Closed) {
        const Port gone = port;
        ports.erase(it);
        const int failures = gone.failures + (gone.stepFailed ? 1 : 0);
        if (step != Step::None) {
            keptFailures = failures;
            keptFailedSinceRefresh = gone.failedSinceRefresh || gone.stepFailed;
        }
        // Let go outside the host's start, end, sleep and power calls: only for failed sends.
        if (running && step == Step::None && gone.used && failures < kFailedSendsThatClose)
            return "the port was let go after " + std::to_string(failures) + " failed sends in a row, not " +
                   std::to_string(kFailedSendsThatClose);
        return "";
    }
    if (event.kind == Kind::Written || event.kind == Kind::WriteFailed) {
        ++writes;
        if (asleep && step == Step::None) return "the driver wrote to the line while the host has the display asleep";
        if (StartupCommand(event.bytes, event.length)) return "";
        if (port.byWorker && !port.used) power = 0;  // the watchdog's port became the device's
        port.used = true;
        if (Query(event.bytes, event.length)) {
            if (event.kind == Kind::WriteFailed) {
                port.queryFailed = true;
            } else {
                port.queries.push_back(view.now);
                const std::size_t n = port.queries.size();
                if (n > kMostQueriesInAWait && view.now - port.queries[n - 1 - kMostQueriesInAWait] < kFirstQueryWaitMs)
                    return "the display was asked for its modules " + std::to_string(kMostQueriesInAWait + 1) +
                           " times within a second";
            }
        }
        if (modular) {
            if (event.kind == Kind::WriteFailed) port.stepFailed = true;
            if (event.length >= 2 && event.bytes[0] == 0x1B && event.bytes[1] == 0x51) port.stepRefreshed = true;
        } else {
            port.failures = event.kind == Kind::Written ? 0 : port.failures + 1;
        }
        return "";
    }
    // A failed read: the watchdog checks a port opened while it runs.
    if (view.watchdog) return "";
    port.used = true;
    ++port.failures;
    return "";
}

std::string LifecycleModel::Between(const View&) const
{
    if (asleep && HeldPorts() > 0) return "a port is held while the host has the display asleep";
    if (modular || !running || step == Step::Terminate) return "";
    for (const auto& entry : ports)
        if (entry.second.failures >= kFailedSendsThatClose)
            return std::to_string(entry.second.failures) + " sends in a row failed and the port is still held";
    return "";
}

void LifecycleModel::IgnoresQueries(bool ignores, int64_t now)
{
    ignoring = ignores;
    quietSince = now;
}

void LifecycleModel::DisplayChanged(int64_t now) { quietSince = now; }

std::string LifecycleModel::TimerCalled(int64_t began, int64_t ended)
{
    if (!ignoring) return "";
    for (auto& entry : ports) {
        Port& port = entry.second;
        // Only the port's own first query, written while the display kept quiet, is waited for.
        if (port.queries.size() != 1 || port.queryFailed || quietSince >= port.queries[0]) continue;
        if (port.firstTimerEnd < 0) {
            if (began > port.queries[0]) port.firstTimerEnd = ended;
        } else if (began >= port.firstTimerEnd + kFirstQueryWaitMs) {
            return "a display that did not answer was not asked again a second after the port opened";
        }
    }
    return "";
}

void LifecycleModel::StepBegins()
{
    for (auto& entry : ports) {
        entry.second.stepFailed = false;
        entry.second.stepRefreshed = false;
    }
}

void LifecycleModel::StepEnds()
{
    if (!modular) return;
    for (auto& entry : ports) {
        Port& port = entry.second;
        if (port.stepFailed) {
            ++port.failures;
            port.failedSinceRefresh = true;
        } else if (port.stepRefreshed) {
            if (!port.failedSinceRefresh) port.failures = 0;
            port.failedSinceRefresh = false;
        }
        port.stepFailed = false;
        port.stepRefreshed = false;
    }
}
