#include "WineSession.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "BrailleKeyboardModel.h"
#include "ChordCode.h"
#include "ModularDisplay.h"

namespace fs = std::filesystem;
using displaysim::KeyMessage;

namespace {

using Clock = std::chrono::steady_clock;

// While nothing happens, a driver writes at most a few log lines (a reopen attempt a second)
// and sends nothing, or once what a reopen sends. Per idle second:
constexpr std::size_t kIdleLogBytes = 2000;
constexpr std::size_t kIdleFrames = 12;
constexpr int kIdleWindowMs = 1000;
// A reopen comes within a second of the display's return; BrlTimer runs every 20 ms. Deadline
// for the image, with room for a loaded machine:
constexpr int kImageDeadlineMs = 6000;
// A driver hands the port one frame at a time once the line is free; only the blanking frame,
// the start-up commands, module queries and acknowledgements go out at once. More than this
// waiting on the line means it writes faster than the line carries (a pseudo-terminal would
// take some 18 KB before holding it).
constexpr std::size_t kMostQueuedBytes = 1024;

std::string Tail(const std::string& text, std::size_t bytes)
{
    return text.size() <= bytes ? text : "..." + text.substr(text.size() - bytes);
}

std::string Lines(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines) text += "\n      " + line;
    return lines.empty() ? " (none)" : text;
}

long Ms(Clock::duration d)
{
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(d).count());
}

} // namespace

namespace {
// Mixed, so that neighbouring seeds do not walk through the lines in turn.
uint64_t Mixed(uint64_t seed) { return (seed ^ (seed >> 29)) * 0xBF58476D1CE4E5B9ull; }
} // namespace

// Uses the mixed seed from bit 32 up, while BaudOf starts at bit 40, so that transport and speed
// do not change in step. Another shift or another order of the transports would give known seeds a
// different line.
displaysim::Transport WineSession::TransportOf(uint64_t seed)
{
    return displaysim::kTransports[(Mixed(seed) >> 32) % 3];
}

int WineSession::BaudOf(uint64_t seed)
{
    static const int kBauds[] = {9600, 19200, 38400, 57600, 115200};
    return kBauds[(Mixed(seed) >> 40) % 5];
}

// `plan` and `model` are kept as references, so both must outlive the session.
WineSession::WineSession(const SessionPlan& plan, const ModelInfo& model, std::string folder, std::string portLink,
                         displaysim::Transport transport)
    : plan(plan), model(model), pool(model, plan.brailleKeyboard), folder(std::move(folder)),
      portLink(std::move(portLink)), transport(transport)
{
    const char* build = std::getenv("WINDOWS_BUILD");
    // The factor stretches only the times that go through Scaled. Plain Millis waits, such as the
    // idle window and the 300 ms after a probe, stay the same on both builds.
    if (build != nullptr && std::string(build) == "win32") slowness = 3;
    // Every module begins with its idle block, so that the first key pressed differs from rest in
    // its own bit alone.
    for (const ModuleLayout& m : pool.Modules()) moduleBlocks[m.type] = m.idle;
}

WineSession::~WineSession()
{
    host.Kill();
}

// The parts are chained with &&, so a failing part is the last one to run and the last with a time
// in `phaseMs`. A full session lists six times, each counted from the start rather than from the
// part before.
SessionOutcome WineSession::Run()
{
    const Clock::time_point started = Clock::now();
    std::vector<long> phaseMs; // when each part ended
    auto phase = [&](bool ok) {
        phaseMs.push_back(Ms(Clock::now() - started));
        return ok;
    };
    std::size_t idleLog = 0, idleFrames = 0, settledLog = 0, settledFrames = 0;
    long imageMs = -1;
    bool ok = phase(Start()) && phase(RandomSteps()) && phase(StaysQuiet(idleLog, idleFrames)) &&
              phase(BackInUse(imageMs, settledLog, settledFrames)) && phase(Probes());
    if (ok) ok = phase(Finish());
    // `display` is still null when Start threw no result but failed before creating it; the count
    // is then 0.
    const std::size_t queued = display ? display->State().mostQueuedBytes : 0;
    if (ok && queued > kMostQueuedBytes) {
        step = "the whole session";
        Fail(std::to_string(queued) + " bytes of the driver waited on the line at once");
    }

    std::string times;
    for (long ms : phaseMs) times += (times.empty() ? "" : "/") + std::to_string(ms);
    char summary[448];
    std::snprintf(
        summary, sizeof summary,
        "%s seed %llu over %s: %zu steps; image %ld ms after %zu writes; idle log +%zu B, %zu frames; settled "
        "+%zu B, %zu frames; threads %u..%u; %zu key callbacks; at most %zu B queued; parts end at %s ms",
        plan.model.c_str(), static_cast<unsigned long long>(plan.seed), displaysim::TransportName(transport),
        plan.actions.size(), imageMs, plan.finalImage.size(), idleLog, idleFrames, settledLog, settledFrames,
        baseThreads, mostThreads, keyLines.size(), queued, times.c_str());
    SessionOutcome outcome;
    outcome.summary = summary;
    // The verdict rests on `failure`, not on `ok`. A part that returns false must therefore have
    // gone through Fail, or the session would count as passed.
    if (!failure.empty()) {
        outcome.passed = false;
        outcome.failure = failure;
        // A stand-in that ended by itself says how.
        if (host.Running() && host.Expect("", Millis(0)).rfind("<end of output", 0) == 0)
            outcome.failure += " (the stand-in ended with " + std::to_string(host.Close(Millis(2000))) + ")";
        std::string transcript;
        const std::vector<std::string>& lines = host.Transcript();
        // Only the last 40 lines are shown: with 100 lines the loop starts at index 60, with 40 or
        // fewer at 0.
        for (std::size_t i = lines.size() > 40 ? lines.size() - 40 : 0; i < lines.size(); ++i)
            transcript += "    " + lines[i] + "\n";
        std::ifstream in(folder + "/brldrv.log", std::ios::binary);
        std::ostringstream log;
        log << in.rdbuf();
        outcome.details =
            "end of the stand-in's output:\n" + transcript + "end of brldrv.log:\n" + Tail(log.str(), 3000);
    }
    return outcome;
}

// Output is read after every step, so that a broken rule is reported under a step close to its
// cause. Steps are numbered from 1, as in the failure text.
bool WineSession::RandomSteps()
{
    for (std::size_t i = 0; i < plan.actions.size(); ++i) {
        step = "step " + std::to_string(i + 1);
        if (!Execute(plan.actions[i]) || !Drain()) return false;
    }
    return true;
}

// Left as the steps left it (unplugged, asleep, suspended, modules out...), with the host
// calling BrlTimer: nothing goes on for ever.
bool WineSession::StaysQuiet(std::size_t& logGrowth, std::size_t& frames)
{
    // Two windows are watched and the quieter one counts, so work left over from the last step may
    // spill into one of them without failing the session.
    return Perform(plan.beforeIdle, "idle after the steps") && IdleWindows(2, logGrowth, frames);
}

bool WineSession::BackInUse(long& imageMs, std::size_t& logGrowth, std::size_t& frames)
{
    if (!Perform(plan.restore, "putting back")) return false;
    step = "final image";
    // The pause after each write lets output be checked between the writes. The time to the image
    // is taken from after the last pause, so it leaves out the writes themselves.
    for (const SessionAction& write : plan.finalImage)
        if (!Execute(write) || !Drain(Millis(50))) return false;
    const Clock::time_point written = Clock::now();
    const bool shown = ImageComesBack();
    imageMs = Ms(Clock::now() - written);
    if (!shown) return false;
    if (model.protocol == DeviceProtocol::Module && !ModulesAcknowledged()) return false;
    step = "settled";
    // The settled check has a single idle window and so no second chance. The wait for silence
    // before it lets the work that followed the final image die down first. One thread above the
    // base is the reader.
    return DrainQuiet(Scaled(400), Scaled(5000)) && IdleWindows(1, logGrowth, frames) &&
           ThreadsAtMost(baseThreads + 1, "with the display in use");
}

bool WineSession::Probes()
{
    for (std::size_t i = 0; i < plan.probes.size(); ++i)
        if (!Probe(plan.probes[i], i + 1)) return false;
    return true;
}

// While an action runs, `step` names it as well; afterwards it falls back to the plain name, so
// that a later check such as the idle windows is not blamed on the last action.
bool WineSession::Perform(const std::vector<SessionAction>& actions, const std::string& what)
{
    for (const SessionAction& action : actions) {
        step = what + " (" + action.Text() + ")";
        if (!Execute(action) || !Drain()) return false;
    }
    step = what;
    return true;
}

bool WineSession::Start()
{
    fs::copy_file(HostStubProcess::HostStubPath(), folder + "/hoststub.exe");
    // With the byte log: a key lost shows whether the driver read its bytes.
    std::ofstream(folder + "/jfw.ini", std::ios::binary) << "[BrailleDisplays]\r\nBrlDrvLogging=1\r\nBrlDrvByteLog=1\r\n";
    dll = HostStubProcess::DriverPath(model.name);
    if (plan.brailleKeyboard) {
        // Its own copy, with the key definitions beside it.
        const std::string copy = folder + "/" + model.name + ".kvd";
        fs::copy_file(dll, copy);
        std::ofstream(folder + "/" + model.name + ".kmp", std::ios::binary) << BrailleKeyboardModel::DefinitionFile();
        dll = copy;
    }
    displaysim::DisplayConfig config = displaysim::DisplayConfig::ForModel(model.name, portLink);
    config.lineSpeed = displaysim::DisplayConfig::kLineSpeedOfPort;
    config.transport = transport;
    display = std::make_unique<displaysim::DisplaySimulator>(config);
    if (!host.Start({"--timer", "20", HostStubProcess::WinePath(dll)}, folder + "/wine-stderr.log",
                    folder + "/hoststub.exe"))
        return Fail("the stand-in did not start: " + host.Error());
    if (host.Expect("load", Scaled(20000)) != "load ok") return Fail("the driver did not load");
    if (plan.brailleKeyboard) {
        host.Send("keyhook 1");
        if (host.Expect("keyhook", Scaled(15000)) != "keyhook 1") return Fail("no keyboard hook");
    }
    host.Send("threads");
    const std::string threads = host.Expect("threads ", Scaled(15000));
    baseThreads = mostThreads = static_cast<unsigned>(std::strtoul(threads.c_str() + 8, nullptr, 10));
    host.Send(plan.initLine);
    const std::string answer = host.Expect("BrlInit ", Scaled(20000));
    if (answer != plan.initAnswer) return Fail("BrlInit answered \"" + answer + "\"");
    return Drain();
}

bool WineSession::Execute(const SessionAction& action)
{
    switch (action.kind) {
    case SessionAction::Kind::Host:
        return HostCall(action);
    case SessionAction::Kind::Unplug:
        display->Unplug();
        return true;
    case SessionAction::Kind::Plug:
        display->Plug();
        return true;
    case SessionAction::Kind::Keys:
        // Output is read during the pause after each key, so callbacks are checked while later
        // keys of the chord are still to come. A call from the other thread follows only after the
        // last pause.
        for (const KeyStep& key : action.keys) {
            if (key.stray.empty())
                Press(key.key, key.press);
            else
                display->SendRaw(key.stray);
            if (!Drain(Millis(key.pauseMs))) return false;
        }
        return action.otherThread.empty() || OtherThread(action.otherThread);
    case SessionAction::Kind::Steps:
        return SendModuleBlock(action.module, action.counter, action.count);
    case SessionAction::Kind::RoutingByte:
        display->Route27(action.cell);
        return true;
    case SessionAction::Kind::ModulePresent:
        display->SetModulePresent(action.module, action.present);
        // Whether the module goes or comes, its keys return to idle. Otherwise a key held when it
        // was taken out would still be down in the first block sent after its return.
        moduleBlocks[action.module] = pool.Layout(action.module)->idle;
        return true;
    case SessionAction::Kind::Stray:
        display->SendRaw(action.bytes);
        return true;
    case SessionAction::Kind::Wait:
        return Drain(Millis(action.ms));
    }
    return true;
}

// An empty `accept` list lets any answer pass. Otherwise the whole line must equal one of the
// entries; `expect` only selects which line is the answer.
bool WineSession::HostCall(const SessionAction& action)
{
    if (!host.Send(action.line)) return Fail("the stand-in no longer reads (\"" + action.line + "\")");
    const std::string answer = host.Expect(action.expect, Scaled(15000));
    if (!action.accept.empty() && std::find(action.accept.begin(), action.accept.end(), answer) == action.accept.end())
        return Fail("\"" + action.line + "\" answered \"" + answer + "\"");
    if (action.line == "threads") {
        const unsigned threads = static_cast<unsigned>(std::strtoul(answer.c_str() + 8, nullptr, 10));
        mostThreads = std::max(mostThreads, threads);
        // The reader thread, and a watchdog for the moment it hands the port over.
        if (threads > baseThreads + 2)
            return Fail(std::to_string(threads) + " threads, " + std::to_string(baseThreads) + " before BrlInit");
    }
    return true;
}

bool WineSession::OtherThread(const std::string& calls)
{
    // Still true from an earlier call; without the reset the loop below would end at once.
    otherThreadDone = false;
    host.Send("other-thread " + calls);
    const std::string answer = host.Expect("other-thread", Scaled(15000));
    if (answer != "other-thread " + calls) return Fail("\"other-thread " + calls + "\" answered \"" + answer + "\"");
    const Clock::time_point deadline = Clock::now() + Scaled(15000);
    while (!otherThreadDone) {
        if (Clock::now() >= deadline) return Fail("the host's other thread hangs in the driver");
        if (!Drain(Millis(20))) return false;
    }
    return true;
}

void WineSession::Press(const DisplayKey& key, bool press)
{
    switch (key.kind) {
    case DisplayKey::Kind::SornField:
    case DisplayKey::Kind::Braille:
        if (press)
            display->PressKey(static_cast<KeyMessage>(key.message), key.number);
        else
            display->ReleaseKey(static_cast<KeyMessage>(key.message), key.number);
        return;
    case DisplayKey::Kind::SornRouting:
        if (press)
            display->PressRouting(key.number);
        else
            display->ReleaseRouting(key.number);
        return;
    case DisplayKey::Kind::ModuleBit: {
        uint8_t& byte = moduleBlocks[key.module][static_cast<std::size_t>(key.offset)];
        const uint8_t mask = static_cast<uint8_t>(1u << key.bit);
        // Some keys are reported by a clear bit. With bit 3 the mask is 0x08: pressing such a key
        // turns 0xFF into 0xF7 and releasing it restores 0xFF. For the other keys a press sets the
        // bit.
        if (press != key.pressedWhenClear)
            byte |= mask;
        else
            byte &= static_cast<uint8_t>(~mask);
        SendModuleBlock(key.module, 0, 0);
        return;
    }
    }
}

// The whole key state of the module in every block, as a display sends it; with steps of one
// counter when `steps` is not 0.
bool WineSession::SendModuleBlock(uint16_t type, int stepCounter, int steps)
{
    const ModuleLayout* layout = pool.Layout(type);
    // Works on a copy: held keys stay in `moduleBlocks`, while steps belong to this one block and
    // must not be repeated by the next key press.
    std::vector<uint8_t> data = moduleBlocks[type];
    data[0] = layout->keyFlags;
    if (steps != 0) {
        data[0] |= 0x01;
        // Steps travel as a signed byte, so -2 is sent as 0xFE. A count outside -128 to 127 would
        // not fit.
        data[static_cast<std::size_t>(layout->stepOffset + stepCounter)] =
            static_cast<uint8_t>(static_cast<int8_t>(steps));
    }
    display->SendModuleData(type, data);
    return true;
}

// Lines already collected come first, so that they are checked before newer ones. The deadline
// limits waiting, not reading: once it has passed, `left` stays at 0 and lines that are ready are
// still taken until there are none. Drain() without a wait therefore reads just what is there.
bool WineSession::Drain(Millis wait)
{
    for (std::string& line : host.TakeCollected())
        if (!Take(line)) return false;
    const Clock::time_point deadline = Clock::now() + wait;
    for (;;) {
        const auto left = std::max(Millis(0), std::chrono::duration_cast<Millis>(deadline - Clock::now()));
        std::optional<std::string> line = host.ReadLine(left);
        if (!line) return true;
        if (!Take(*line)) return false;
    }
}

// Each line starts the wait for `silence` anew, and `most` bounds the whole. Reaching `most`
// without a silence is no failure; it is left to the checks that follow to judge the noise.
bool WineSession::DrainQuiet(Millis silence, Millis most)
{
    const Clock::time_point deadline = Clock::now() + most;
    for (std::string& line : host.TakeCollected())
        if (!Take(line)) return false;
    while (Clock::now() < deadline) {
        std::optional<std::string> line = host.ReadLine(silence);
        if (!line) return true;
        if (!Take(*line)) return false;
    }
    return true;
}

// Sees each line that Drain, DrainQuiet or Finish reads. Callbacks and typed keys are stored
// before they are judged, so the key lists also hold the line that broke a rule. Once a failure is
// stored every later line gives false as well, which ends the reading loops.
bool WineSession::Take(const std::string& line)
{
    if (line.rfind("JFWKEYFUNC ", 0) == 0) {
        keyLines.push_back(line);
        const std::string why = ChordCode::Implausible(line, pool);
        if (!why.empty()) return Fail("key callback \"" + line + "\": " + why);
    } else if (line.rfind("KEY ", 0) == 0) {
        typedLines.push_back(line);
        char direction[8] = {};
        unsigned vk = 0;
        // Three things must hold: the line parses, the key is marked as injected, and its code is
        // one the braille keyboard can type. %7s leaves room for the closing zero in `direction`.
        if (std::sscanf(line.c_str(), "KEY %7s 0x%x", direction, &vk) != 2 ||
            line.find(" injected") == std::string::npos || !BrailleKeyboardModel::Types(vk))
            return Fail("a key no chord types: \"" + line + "\"");
    } else if (line.rfind("other-thread ", 0) == 0 && line.find(" done") != std::string::npos) {
        otherThreadDone = true;
    } else if (line.rfind("crash ", 0) == 0) {
        return Fail("the stand-in crashed: " + line);
    } else if (line.find("hangs") != std::string::npos) {
        return Fail("a call into the driver from another thread hangs: " + line);
    }
    return failure.empty();
}

// Keeps the first failure only, since later ones may merely follow from it. The result is false in
// every case, so that a check can report and leave in one statement.
bool WineSession::Fail(const std::string& what)
{
    if (failure.empty()) failure = step + ": " + what;
    return false;
}

// The text cells and (in `status`) the status cells the display shows.
std::vector<uint8_t> WineSession::Shown(std::vector<uint8_t>& status) const
{
    // A modular display keeps its cells per module, so they are picked out by type. `status` is
    // emptied first: without a module of type 0x4190 it stays empty, and the plan must then expect
    // no status cells.
    if (model.protocol == DeviceProtocol::Module) {
        std::vector<uint8_t> text;
        status.clear();
        for (const displaysim::DisplayModule& m : display->Modules()) {
            if (m.type == pool.BrailleModule()) text = m.shown;
            if (m.type == 0x4190) status = m.shown;
        }
        return text;
    }
    status = display->StatusCells();
    return display->TextCells();
}

// A log that does not exist yet counts as 0 bytes, so its first lines show up as growth.
std::size_t WineSession::LogSize() const
{
    std::error_code error;
    const auto size = fs::file_size(folder + "/brldrv.log", error);
    return error ? 0 : static_cast<std::size_t>(size);
}

// Reports the smallest growth of the windows, for the log and the frames separately. Log growths
// of 5000 and 300 bytes give 300, which is within the limit of 2000; something that repeats every
// second shows in both windows and is caught. Starting from SIZE_MAX lets the first window set the
// values, so `windows` must be at least 1.
bool WineSession::IdleWindows(int windows, std::size_t& logGrowth, std::size_t& frames)
{
    auto frameCount = [this] {
        std::size_t n = 0;
        for (std::size_t count : display->State().frameCounts) n += count;
        return n;
    };
    logGrowth = frames = SIZE_MAX;
    for (int w = 0; w < windows; ++w) {
        const std::size_t log = LogSize();
        const std::size_t sent = frameCount();
        if (!Drain(Millis(kIdleWindowMs))) return false;
        logGrowth = std::min(logGrowth, LogSize() - log);
        frames = std::min(frames, frameCount() - sent);
    }
    if (logGrowth > kIdleLogBytes)
        return Fail("the log grew by " + std::to_string(logGrowth) + " bytes in an idle second");
    if (frames > kIdleFrames) return Fail("the driver sent " + std::to_string(frames) + " frames in an idle second");
    return true;
}

// The cells are compared before the clock is looked at, so an image that arrives during the last
// wait still counts. Waiting through Drain also keeps checking the output, and a crash ends the
// wait early.
bool WineSession::ImageComesBack()
{
    const Clock::time_point deadline = Clock::now() + Scaled(kImageDeadlineMs);
    std::vector<uint8_t> status;
    std::vector<uint8_t> text;
    for (;;) {
        text = Shown(status);
        if (text == plan.finalText && status == plan.finalStatus) return true;
        if (Clock::now() >= deadline) break;
        if (!Drain(Millis(20))) return false;
    }
    return Fail("the display does not show the host's last image: text " + displaysim::HexBytes(text) + " status " +
                displaysim::HexBytes(status));
}

bool WineSession::ModulesAcknowledged()
{
    step = "modules";
    const Clock::time_point deadline = Clock::now() + Scaled(kImageDeadlineMs);
    for (;;) {
        bool all = true;
        // Modules that are out do not matter. With none present `all` stays true and the check
        // passes at once.
        for (const displaysim::DisplayModule& m : display->Modules()) all = all && (!m.present || m.acknowledged);
        if (all) return true;
        if (Clock::now() >= deadline) return Fail("a module plugged in is not acknowledged");
        if (!Drain(Millis(20))) return false;
    }
}

// The lists only grow, so the sizes noted before the action mark where this probe's lines begin. A
// line that turned up late from an earlier step would be counted here, which is why the session
// settles before the first probe.
bool WineSession::Probe(const SessionProbe& probe, std::size_t number)
{
    step = "probe " + std::to_string(number) + " (" + probe.action.Text() + ")";
    const std::size_t keysBefore = keyLines.size();
    const std::size_t typedBefore = typedLines.size();
    if (!Execute(probe.action)) return false;
    const Clock::time_point deadline = Clock::now() + Scaled(4000);
    // Waits until both lists are long enough or the time is up. Running out of time is no failure
    // by itself: the comparison below then reports which lines came and which were expected.
    while ((keyLines.size() - keysBefore < probe.keyLines.size() ||
            typedLines.size() - typedBefore < probe.typed.size()) &&
           Clock::now() < deadline)
        if (!Drain(Millis(20))) return false;
    // Anything more would be a chord reported twice.
    if (!Drain(Millis(300))) return false;
    const std::vector<std::string> keys(keyLines.begin() + static_cast<std::ptrdiff_t>(keysBefore), keyLines.end());
    const std::vector<std::string> typed(typedLines.begin() + static_cast<std::ptrdiff_t>(typedBefore),
                                         typedLines.end());
    // Whole lists are compared, so text, number and order must all agree. If one callback is
    // expected and the same one comes twice, the second arrives within the extra wait and the
    // probe fails.
    if (keys != probe.keyLines) return Fail("key callbacks" + Lines(keys) + "\n    instead of" + Lines(probe.keyLines));
    if (typed != probe.typed) return Fail("keys typed" + Lines(typed) + "\n    instead of" + Lines(probe.typed));
    return true;
}

// Asks again every 100 ms for up to 3 s, scaled, because a thread that is ending may still be
// counted at first. A single count within the limit is enough. Each count also feeds the highest
// number given in the summary.
bool WineSession::ThreadsAtMost(unsigned most, const std::string& when)
{
    const Clock::time_point deadline = Clock::now() + Scaled(3000);
    unsigned threads = 0;
    for (;;) {
        host.Send("threads");
        const std::string answer = host.Expect("threads ", Scaled(15000));
        if (answer.rfind("threads ", 0) != 0) return Fail("\"threads\" " + when + " answered \"" + answer + "\"");
        threads = static_cast<unsigned>(std::strtoul(answer.c_str() + 8, nullptr, 10));
        mostThreads = std::max(mostThreads, threads);
        if (threads <= most) return Drain();
        if (Clock::now() >= deadline) break;
        if (!Drain(Millis(100))) return false;
    }
    return Fail(std::to_string(threads) + " threads " + when + ", " + std::to_string(baseThreads) + " before BrlInit");
}

bool WineSession::Finish()
{
    step = "BrlTerminate";
    host.Send("terminate");
    const std::string answer = host.Expect("BrlTerminate", Scaled(15000));
    if (answer != "BrlTerminate 0") return Fail("\"terminate\" answered \"" + answer + "\"");
    // The limit is now the base itself: after BrlTerminate the reader must be gone too.
    if (!ThreadsAtMost(baseThreads, "after BrlTerminate")) return false;
    // Leaves time for late callbacks and typed keys, which Take still checks, before key states
    // are asked for.
    if (!DrainQuiet(Scaled(300), Scaled(3000))) return false;
    if (plan.brailleKeyboard)
        for (unsigned vk : BrailleKeyboardModel::Keys()) {
            char command[24];
            std::snprintf(command, sizeof command, "keystate 0x%02X", vk);
            host.Send(command);
            const std::string answer = host.Expect("keystate", Scaled(15000));
            if (answer != std::string(command) + " up") return Fail("after BrlTerminate \"" + answer + "\"");
        }
    const int code = host.Close(Scaled(15000));
    // The last lines are checked before the exit code, so that a crash line is reported in its own
    // words and not just as a number.
    for (const std::string& line : host.TakeCollected())
        if (!Take(line)) return false;
    if (code != 0) return Fail("the stand-in ended with " + std::to_string(code));
    return true;
}
