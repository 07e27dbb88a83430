/*
 * Builds a whole random test session in advance: what the host calls, what happens to the display,
 * and which answers and key lines must come back. The planner draws one step at a time and applies
 * each to a predicted session state, which then steers the next draws and the expected answers.
 * After the random part it plans a way back to normal use, a last image to show, and chords that
 * must come out exactly. All draws share one generator, so adding, removing or reordering a draw
 * changes the plan that a given seed yields.
 */
#include "SessionPlan.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <stdexcept>

#include "BrailleKeyboardModel.h"
#include "ChordCode.h"
#include "DecodedFrame.h"
#include "ModularDisplay.h"
#include "SessionRandom.h"

namespace {

// Bytes that no frame of either protocol starts with or is named by.
const std::vector<uint8_t> kNoise = {0x00, 0x03, 0x30, 0x55, 0xAA, 0xFE};

// Leaving out `accept` makes every answer that starts with `expect` right. The `threads` call uses
// this because its count is not predicted, while the other calls list their full answers.
SessionAction Host(const std::string& line, const std::string& expect, std::vector<std::string> accept = {})
{
    SessionAction action;
    action.kind = SessionAction::Kind::Host;
    action.line = line;
    action.expect = expect;
    action.accept = std::move(accept);
    return action;
}

// Fields the caller does not set keep their defaults. Restore() relies on this when it plugs
// modules back in, because `present` is true unless changed.
SessionAction Simple(SessionAction::Kind kind)
{
    SessionAction action;
    action.kind = kind;
    return action;
}

// Holds the plan being built together with the state that the plan will have led to so far. The
// two must move in step: an action put into the plan without being applied to the state would make
// later toggles and expected answers wrong.
class Planner {
public:
    Planner(const ModelInfo& model, uint64_t seed, int baud)
        : model(model), random(seed), pool(model, model.brailleKeyboard)
    {
        plan.model = model.name;
        plan.seed = seed;
        plan.brailleKeyboard = model.brailleKeyboard;
        plan.initLine = "init COM1:" + std::to_string(baud) + ",n,8,1";
        // The expected answer packs both cell counts into one number, status cells in the high
        // part. With 40 text cells and 2 status cells it is 40 + 256 * 2 = 552.
        plan.initAnswer = "BrlInit " + std::to_string(model.textCells + 256 * model.statusCells);
        state.keyhook = plan.brailleKeyboard ? 1 : 0;
    }

    // Meant to be called once per planner, since it appends to the member plan. The order matters:
    // FinalImage() reads the state that Restore() leaves behind, and the probes count on every
    // module being plugged in again.
    SessionPlan Make()
    {
        if (random.Chance(20)) Add(Host("callback-display 1", "callback-display", {"callback-display 1"}));
        if (plan.brailleKeyboard && random.Chance(30)) Add(Host("keyhook 2", "keyhook", {"keyhook 2"}));
        // This counts draws, not actions. A burst adds up to seven calls for one draw, and a key
        // or step draw adds nothing when no module that could supply it is plugged in.
        const int steps = random.Between(24, 40);
        for (int i = 0; i < steps; ++i) AddRandom();
        // The last phase needs the timer running, so it is switched on if the random part left it
        // off. The call goes into its own list, so the state has to be applied by hand here
        // instead of through Add().
        if (!state.timer) {
            plan.beforeIdle.push_back(TimerEvery(20));
            state.Apply(plan.beforeIdle.back());
        }
        Restore();
        FinalImage();
        Probes();
        return plan;
    }

private:
    bool Modular() const { return model.protocol == DeviceProtocol::Module; }

    void Add(SessionAction action)
    {
        // Applied before the move, because the action's strings and vectors are no longer usable
        // afterwards.
        state.Apply(action);
        plan.actions.push_back(std::move(action));
    }

    void AddRandom()
    {
        enum Kind {
            Display,
            Burst,
            Status,
            Clear,
            Refresh,
            Sleep,
            Power,
            Cable,
            Run,
            InitAgain,
            TimerToggle,
            TimerCall,
            Threads,
            Keys,
            Braille,
            Route27,
            Steps,
            Module,
            Stray,
            Wait,
            CallbackToggle,
            HookToggle
        };
        const bool polled = model.generation != Generation::ReaderThread;
        // The weights are matched to `Kind` by position, so a new kind needs its weight at the
        // same place in this list. A weight of 0 is what keeps out actions the model cannot take:
        // the module and braille cases below pick from the pool without checking that it has such
        // modules or keys.
        const std::vector<int> weights = {14,
                                          4,
                                          model.statusCells > 0 ? 4 : 0,
                                          2,
                                          2,
                                          6,
                                          5,
                                          5,
                                          3,
                                          state.running ? 1 : 0,
                                          polled ? 2 : 0,
                                          1,
                                          2,
                                          14,
                                          plan.brailleKeyboard ? 6 : 0,
                                          Modular() ? 0 : 2,
                                          Modular() ? 2 : 0,
                                          Modular() ? 6 : 0,
                                          4,
                                          8,
                                          1,
                                          plan.brailleKeyboard ? 1 : 0};
        switch (static_cast<Kind>(random.Weighted(weights))) {
        case Display:
            Add(DisplayCall("display", model.textCells));
            break;
        case Burst: // a screen reader that writes while the user reads on
            for (int n = random.Between(2, 7); n > 0; --n) Add(DisplayCall("display", model.textCells));
            break;
        case Status:
            Add(DisplayCall("status", model.statusCells));
            break;
        case Clear:
            Add(Host("clear", "BrlClear ", {"BrlClear 0", "BrlClear 1"}));
            break;
        case Refresh:
            Add(Host("refresh", "BrlRefresh ", {"BrlRefresh 0", "BrlRefresh 1"}));
            break;
        case Sleep: {
            // Mostly flips the state, but one time in five repeats it: an awake driver is put to
            // sleep in 80 of 100 draws, and a sleeping one is told to sleep again in 20. Both
            // calls expect the same answer, `BrlSleep 1`.
            const bool sleep = state.asleep ? random.Chance(20) : random.Chance(80);
            Add(Host(sleep ? "sleep 1" : "sleep 0", "BrlSleep", {"BrlSleep 1"}));
            break;
        }
        case Power:
            // Repeated entries act as weights: of the 11 entries, events 0, 4 and 7 have three
            // each, and 2 and 6 have one each.
            Add(PowerEvent(random.Pick(std::vector<int>{0, 0, 0, 4, 4, 4, 2, 7, 7, 7, 6})));
            break;
        case Cable:
            Add(Simple(state.plugged ? SessionAction::Kind::Unplug : SessionAction::Kind::Plug));
            break;
        case Run:
            Add(state.running ? Terminate() : Init());
            break;
        case InitAgain:
            // A second init with no terminate before it. Its weight is 0 unless the driver is
            // running, so this never stands in for the first init after a terminate.
            Add(Init());
            break;
        case TimerToggle:
            Add(TimerEvery(state.timer ? 0 : 20));
            break;
        case TimerCall:
            Add(Host("timer", "BrlTimer", {"BrlTimer"}));
            break;
        case Threads:
            Add(Host("threads", "threads "));
            break;
        case Keys:
            // The check is needed because every module may be pulled out, and Chord() reads the
            // last element of its key list, which must therefore not be empty.
            if (!AvailableKeys().empty()) Add(HostChord(random.Between(1, 3), random.Chance(25)));
            break;
        case Braille:
            Add(BrailleChord());
            break;
        case Route27: {
            SessionAction action = Simple(SessionAction::Kind::RoutingByte);
            action.cell = random.Between(1, model.textCells);
            Add(action);
            break;
        }
        case Steps:
            AddSteps();
            break;
        case Module: {
            const ModuleLayout& m = random.Pick(pool.Modules());
            SessionAction action = Simple(SessionAction::Kind::ModulePresent);
            action.module = m.type;
            // Flips the module: one that is absent now comes back, and one that is plugged in is
            // pulled out.
            action.present = state.absentModules.count(m.type) != 0;
            Add(action);
            break;
        }
        case Stray: {
            SessionAction action = Simple(SessionAction::Kind::Stray);
            action.bytes = Modular() ? ModuleStray() : SornStray();
            Add(action);
            break;
        }
        case Wait: {
            SessionAction action = Simple(SessionAction::Kind::Wait);
            // Short and middling waits get four chances in ten each, long ones two. A draw of 3
            // gives 20 to 150 ms, 7 gives 150 to 600 ms and 10 gives 600 to 1500 ms.
            const int range = random.Between(1, 10);
            action.ms = range <= 4   ? random.Between(20, 150)
                        : range <= 8 ? random.Between(150, 600)
                                     : random.Between(600, 1500);
            Add(action);
            break;
        }
        case CallbackToggle: {
            const std::string on = state.callbackDisplays ? "0" : "1";
            Add(Host("callback-display " + on, "callback-display", {"callback-display " + on}));
            break;
        }
        case HookToggle: {
            const std::string level = state.keyhook == 2 ? "1" : "2";
            Add(Host("keyhook " + level, "keyhook", {"keyhook " + level}));
            break;
        }
        }
    }

    SessionAction DisplayCall(const std::string& command, int cells)
    {
        std::vector<uint8_t> values = command == "status" ? lastStatus : lastText;
        // About one call in eight sends the previous bytes of the same command again, with the
        // same length, so that writes with no change occur too. Otherwise the length is drawn from
        // 1 up to the cell count, so a write may cover just part of the display. Text and status
        // remember their last bytes separately.
        if (values.empty() || !random.Chance(12)) {
            values.assign(static_cast<std::size_t>(random.Between(1, cells)), 0);
            for (uint8_t& v : values) v = static_cast<uint8_t>(random.Between(0, 255));
        }
        (command == "status" ? lastStatus : lastText) = values;
        const std::string answer = command == "status" ? "BrlDisplayStatus" : "BrlDisplay";
        return Host(command + " " + displaysim::HexBytes(values), answer + " ", {answer + " 0", answer + " 1"});
    }

    SessionAction PowerEvent(int event) const
    {
        const std::string prefix = "power " + std::to_string(event) + " ";
        // The answer is fixed from the predicted state at the moment the action is built, not when
        // it is applied. Any init or terminate that comes earlier in the plan must therefore
        // already have been applied.
        const std::string result = !state.running ? "nowindow" : event == 0 ? "1" : "0";
        return Host("power " + std::to_string(event), prefix, {prefix + result});
    }

    SessionAction Init() const { return Host(plan.initLine, "BrlInit ", {plan.initAnswer}); }
    static SessionAction Terminate() { return Host("terminate", "BrlTerminate", {"BrlTerminate 0"}); }
    static SessionAction TimerEvery(int ms)
    {
        return Host("timer-every " + std::to_string(ms), "timer-every", {"timer-every " + std::to_string(ms)});
    }

    // Keys of modules that are plugged in.
    std::vector<DisplayKey> AvailableKeys() const
    {
        // Only keys that belong to a module can be missing; all other kinds are kept whatever is
        // plugged in.
        std::vector<DisplayKey> keys;
        for (const DisplayKey& key : pool.HostKeys())
            if (key.kind != DisplayKey::Kind::ModuleBit || state.absentModules.count(key.module) == 0)
                keys.push_back(key);
        return keys;
    }

    // Pressed one after the other, held a moment, let go in some order: sometimes with stray
    // bytes between the last press and the first release.
    SessionAction Chord(std::vector<DisplayKey> keys, bool strayInside)
    {
        // `keys` must not be empty. It is taken by value because it is shuffled further down,
        // after the presses have been queued in their original order.
        SessionAction action = Simple(SessionAction::Kind::Keys);
        for (const DisplayKey& key : keys) action.keys.push_back({key, true, random.Between(5, 30), {}});
        // The pause after the last press is how long the whole chord is held, so it gets a wider
        // range than the gaps between presses.
        action.keys.back().pauseMs = random.Between(5, 100);
        if (strayInside)
            action.keys.push_back({DisplayKey{}, true, random.Between(5, 30), Modular() ? ModuleStray() : SornStray()});
        // A Fisher-Yates shuffle of the release order. With three keys, the last place is swapped
        // with one of places 0 to 2, then the middle one with 0 or 1, which can reach all six
        // orders.
        for (std::size_t i = keys.size(); i > 1; --i)
            std::swap(keys[i - 1], keys[static_cast<std::size_t>(random.Between(0, static_cast<int>(i) - 1))]);
        for (const DisplayKey& key : keys) action.keys.push_back({key, false, random.Between(5, 30), {}});
        return action;
    }

    // Draws without putting back, so no key appears twice in a chord. When `from` runs out the
    // result is shorter than asked: n = 3 from two keys gives two, and an empty list gives none.
    std::vector<DisplayKey> PickKeys(const std::vector<DisplayKey>& from, int n)
    {
        std::vector<DisplayKey> left = from;
        std::vector<DisplayKey> keys;
        while (static_cast<int>(keys.size()) < n && !left.empty()) {
            const std::size_t at = static_cast<std::size_t>(random.Between(0, static_cast<int>(left.size()) - 1));
            keys.push_back(left[at]);
            left.erase(left.begin() + static_cast<std::ptrdiff_t>(at));
        }
        return keys;
    }

    // Sometimes with another thread of the host calling the driver just as the keys come in.
    SessionAction WithOtherThread(SessionAction chord, int percent)
    {
        // The pause after the final release is cut to 0 to 15 ms, so that the other thread's call
        // lands while the keys are still on their way through the driver.
        if (random.Chance(percent)) {
            chord.otherThread = random.Chance(50) ? "sleep" : "display";
            chord.keys.back().pauseMs = random.Between(0, 15);
        }
        return chord;
    }

    SessionAction HostChord(int n, bool strayInside)
    {
        return WithOtherThread(Chord(PickKeys(AvailableKeys(), n), strayInside), 10);
    }

    SessionAction BrailleChord()
    {
        // Sets of braille key numbers, counted from 1. Key b is taken from position b - 1, so the
        // pool must list its braille keys in number order and hold at least six. The remaining 30
        // percent of chords take one or two keys at random, which can also give combinations
        // outside this list.
        const std::vector<std::set<int>> defined = {{1}, {2}, {1, 2}, {3}, {4}, {5}, {4, 6}, {6}};
        std::vector<DisplayKey> keys;
        if (random.Chance(70)) {
            for (int b : random.Pick(defined)) keys.push_back(pool.BrailleKeys()[static_cast<std::size_t>(b - 1)]);
        } else {
            keys = PickKeys(pool.BrailleKeys(), random.Between(1, 2));
        }
        return WithOtherThread(Chord(keys, random.Chance(15)), 25);
    }

    void AddSteps()
    {
        // Only modules that have step counters and are plugged in qualify, and with none of them
        // the draw passes without an action. The pointers refer to the pool's own list, which does
        // not change while the plan is made.
        std::vector<const ModuleLayout*> counting;
        for (const ModuleLayout& m : pool.Modules())
            if (m.stepCounters > 0 && state.absentModules.count(m.type) == 0) counting.push_back(&m);
        if (counting.empty()) return;
        const ModuleLayout& m = *random.Pick(counting);
        SessionAction action = Simple(SessionAction::Kind::Steps);
        action.module = m.type;
        action.counter = random.Between(0, m.stepCounters - 1);
        // The sign gives the direction, and the amount is never 0: the count is 1 to 3 or -3 to
        // -1.
        action.count = random.Between(1, 3) * (random.Chance(50) ? 1 : -1);
        Add(action);
    }

    // The noise bytes do not include 1B, so a 1B in the streams built below is there because it
    // was placed on purpose.
    std::vector<uint8_t> Noise(int n)
    {
        std::vector<uint8_t> bytes;
        for (int i = 0; i < n; ++i) bytes.push_back(random.Pick(kNoise));
        return bytes;
    }

    // Complete frames and bytes between frames that carry no key.
    std::vector<uint8_t> SornStray()
    {
        std::vector<uint8_t> bytes;
        switch (random.Between(0, 3)) {
        case 0: { // a frame that is thrown away, then bytes outside any frame
            bytes = {0x1B, 0x7F, 0x00};
            const std::vector<uint8_t> noise = Noise(random.Between(1, 6));
            bytes.insert(bytes.end(), noise.begin(), noise.end());
            break;
        }
        case 1: { // a long frame whose payload holds a data byte 1B (doubled), not last
            const std::vector<std::pair<uint8_t, int>> longFrames = {{0x42, 16}, {0x84, 16}, {0x8A, 8}, {0x8C, 16}};
            const auto& frame = random.Pick(longFrames);
            std::vector<uint8_t> data = Noise(frame.second);
            // The position stops at the second to last data byte, so the doubled 1B never ends the
            // payload. For identifier 8A that means places 0 to 6 of 8 data bytes, and 2 + 8 + 1 =
            // 11 bytes in all once the 1B is doubled.
            data[static_cast<std::size_t>(random.Between(0, frame.second - 2))] = 0x1B;
            bytes = {0x1B, frame.first};
            for (uint8_t b : data) {
                bytes.push_back(b);
                if (b == 0x1B) bytes.push_back(b);
            }
            break;
        }
        case 2: // identifiers no display sends
            bytes = {0x1B, random.Pick(std::vector<uint8_t>{0x00, 0x55, 0xAA})};
            break;
        default: { // messages the driver reads and ignores
            const std::vector<std::vector<uint8_t>> ignored = {
                {0x1B, 0x26, 0x05, 0x02}, {0x1B, 0x0B, 0x41, 0x42, 0x0D}, {0x1B, 0x21, 0x01, 0, 0, 0, 0x02, 0, 0, 0}};
            bytes = random.Pick(ignored);
            break;
        }
        }
        return bytes;
    }

    std::vector<uint8_t> ModuleStray()
    {
        // The pool's first module serves for the malformed blocks, whether or not the session has
        // it plugged in at that point. The pool must have at least one module, so this is for
        // modular displays only.
        const ModuleLayout& present = pool.Modules().front();
        // Type and serial go out low byte first: type 0x4192 with serial 0x0777 becomes 92 41 77
        // 07.
        auto payload = [](uint16_t type, uint16_t serial) {
            return std::vector<uint8_t>{static_cast<uint8_t>(type), static_cast<uint8_t>(type >> 8),
                                        static_cast<uint8_t>(serial), static_cast<uint8_t>(serial >> 8)};
        };
        switch (random.Between(0, 5)) {
        case 0:
            return {0x1B, 0x52}; // a block nobody knows
        case 1:
            return {0x1B, 0x40, static_cast<uint8_t>(random.Between(1, 9))}; // a device error
        case 2: { // data of a module this display does not have
            // Takes whichever of the two types the pool lacks, 0x4192 by preference. This works as
            // long as no model carries both.
            std::vector<uint8_t> p = payload(pool.Layout(0x4192) ? 0x4191 : 0x4192, 0x0777);
            const std::vector<uint8_t> data = {0x02, 0, 0, 0x01, 0, 0, 0, 0, 0, 0};
            p.insert(p.end(), data.begin(), data.end());
            return displaysim::ModularDisplay::Block(0x51, p);
        }
        case 3: { // a block of the wrong length for its module
            // Built only to look up the serial number, so that the block names the module by its
            // own type and serial. The data is the idle block with its real flag bits and one byte
            // too many at the end.
            const displaysim::ModularDisplay display(model.textCells);
            const displaysim::DisplayModule* module = display.Find(present.type);
            std::vector<uint8_t> p = payload(present.type, module ? module->serial : 0);
            std::vector<uint8_t> data = present.idle;
            data.push_back(0);
            data[0] = present.keyFlags;
            p.insert(p.end(), data.begin(), data.end());
            return displaysim::ModularDisplay::Block(0x51, p);
        }
        case 4: // a module of a type the driver does not know comes or goes
            return displaysim::ModularDisplay::InfoBlock(0x4199, 0x0999, random.Chance(60) ? 1 : 0);
        default: // a block cut short by an escape
            return {0x1B, 0x51, 0x0A, static_cast<uint8_t>(present.type), static_cast<uint8_t>(present.type >> 8),
                    0x1B, 0x00};
        }
    }

    // Puts the display back in use: the host's hook and callbacks quiet, the cable in, the
    // modules in, the driver running, the system resumed, the driver awake.
    void Restore()
    {
        // Keeps the state in step as Add() does, but files the actions under `restore`, apart from
        // the random part.
        auto add = [this](SessionAction action) {
            state.Apply(action);
            plan.restore.push_back(std::move(action));
        };
        if (state.callbackDisplays) add(Host("callback-display 0", "callback-display", {"callback-display 0"}));
        if (state.keyhook == 2) add(Host("keyhook 1", "keyhook", {"keyhook 1"}));
        // The init comes before the shuffled steps and is applied at once, because PowerEvent()
        // below reads whether the driver is running. Planned the other way round, the resume event
        // would expect `nowindow`.
        if (!state.running) add(Init());
        // The steps are collected first and applied only after the shuffle. The random order tests
        // that the display recovers whichever comes back first, and the delay means that the set
        // of absent modules is not changed while it is being walked.
        std::vector<SessionAction> steps;
        if (!state.plugged) steps.push_back(Simple(SessionAction::Kind::Plug));
        for (uint16_t type : state.absentModules) {
            SessionAction action = Simple(SessionAction::Kind::ModulePresent);
            action.module = type;
            steps.push_back(action);
        }
        if (state.suspended) steps.push_back(PowerEvent(random.Chance(75) ? 7 : 2));
        if (state.asleep) steps.push_back(Host("sleep 0", "BrlSleep", {"BrlSleep 1"}));
        for (std::size_t i = steps.size(); i > 1; --i)
            std::swap(steps[i - 1], steps[static_cast<std::size_t>(random.Between(0, static_cast<int>(i) - 1))]);
        for (SessionAction& step : steps) add(std::move(step));
    }

    // What the host shows once the display is back: its status cells, then its text. A driver
    // that may still hold the line of the unplugged display learns of it only from six failed
    // sends, so then the host writes that often.
    void FinalImage()
    {
        // Values start at 1, here and in the text, so no cell of the final image is 0 and a cell
        // that was left cleared cannot pass for a right one. With no status cells the list stays
        // empty and no status call is planned.
        plan.finalStatus.assign(static_cast<std::size_t>(model.statusCells), 0);
        for (uint8_t& v : plan.finalStatus) v = static_cast<uint8_t>(random.Between(1, 255));
        if (model.statusCells > 0)
            plan.finalImage.push_back(Host("status " + displaysim::HexBytes(plan.finalStatus), "BrlDisplayStatus ",
                                           {"BrlDisplayStatus 0", "BrlDisplayStatus 1"}));
        // Seven writes are the six that may fail on the old line plus one that can reach the
        // display after the driver has noticed. `finalText` is refilled each time, so it ends up
        // holding the last write, the one that must be showing.
        const int writes = state.oldLine ? 7 : 1;
        for (int w = 0; w < writes; ++w) {
            plan.finalText.assign(static_cast<std::size_t>(model.textCells), 0);
            for (uint8_t& v : plan.finalText) v = static_cast<uint8_t>(random.Between(1, 255));
            plan.finalText[0] = static_cast<uint8_t>(0xC0 + w); // each write differs from the one before
            plan.finalImage.push_back(Host("display " + displaysim::HexBytes(plan.finalText), "BrlDisplay ",
                                           {"BrlDisplay 0", "BrlDisplay 1"}));
        }
    }

    // The expected result is built from sets of key numbers, so it does not depend on the press
    // order or on the random release order in Chord(). Braille keys go towards the typed result
    // and all other keys towards a key line, and one chord can have both.
    SessionProbe Probe(const std::vector<DisplayKey>& keys)
    {
        SessionProbe probe;
        probe.action = Chord(keys, false);
        std::set<int> indexes;
        std::set<int> braille;
        for (const DisplayKey& key : keys) {
            if (key.kind == DisplayKey::Kind::Braille)
                braille.insert(key.number);
            else
                indexes.insert(key.index);
        }
        if (auto line = ChordCode::Line(indexes)) probe.keyLines.push_back(*line);
        if (!braille.empty()) probe.typed = BrailleKeyboardModel::Typed(braille);
        return probe;
    }

    // A name that the model lacks throws instead of being skipped, so a probe cannot drop out
    // unnoticed. The fixed names in Probes() must therefore exist on every model of their
    // protocol.
    const DisplayKey& Key(const std::string& name) const
    {
        for (const DisplayKey& key : pool.HostKeys())
            if (key.name == name) return key;
        for (const DisplayKey& key : pool.BrailleKeys())
            if (key.name == name) return key;
        throw std::logic_error("no key " + name + " on " + model.name);
    }

    // Chords that must each come out exactly once: some fixed, one at random.
    void Probes()
    {
        const std::string cells = std::to_string(model.textCells);
        if (Modular()) {
            char braille[8];
            // Key names of modules begin with the type as four hex digits. For type 0x4192 and 40
            // text cells, the names looked up here would be `4192 B1` and `4192 route 40`.
            std::snprintf(braille, sizeof braille, "%04X", pool.BrailleModule());
            plan.probes.push_back(Probe({Key(std::string(braille) + " B1")}));
            plan.probes.push_back(Probe({Key("4190 K1"), Key(std::string(braille) + " route " + cells)}));
            SessionProbe steps;
            steps.action = Simple(SessionAction::Kind::Steps);
            steps.action.module = pool.BrailleModule();
            steps.action.count = 2;
            // A turn of two steps must give the same line twice, once per step. The counter is
            // left at its default of 0 and the count is positive, which is the case that index 31
            // stands for.
            steps.keyLines.assign(2, *ChordCode::Line({31}));
            plan.probes.push_back(steps);
        } else {
            plan.probes.push_back(Probe({Key("24/1")}));
            plan.probes.push_back(Probe({Key("24/2"), Key("route " + cells)}));
            plan.probes.push_back(Probe({Key("2C/10")}));
            plan.probes.push_back(Probe({Key("33/9")}));
            // Cell 3 and index 131 belong together, so changing one means changing the other. No
            // key is pressed or released here; the action is the routing byte alone.
            SessionProbe routing;
            routing.action = Simple(SessionAction::Kind::RoutingByte);
            routing.action.cell = 3;
            routing.keyLines.push_back(*ChordCode::Line({131}));
            plan.probes.push_back(routing);
            // These three keys are each a chord of their own in the list that BrailleChord() uses.
            if (plan.brailleKeyboard) {
                plan.probes.push_back(Probe({Key("B1")}));
                plan.probes.push_back(Probe({Key("B4")}));
                plan.probes.push_back(Probe({Key("B5")}));
            }
        }
        // Draws from all host keys, not just the available ones, because Restore() has put every
        // module back by now.
        plan.probes.push_back(Probe(PickKeys(pool.HostKeys(), random.Between(1, 2))));
        // A key pressed when its bit is clear, in the first block of its module since the
        // module (or the port) came back.
        for (const DisplayKey& key : pool.HostKeys())
            if (key.pressedWhenClear) plan.probes.push_back(Probe({key}));
    }

    // A reference to the caller's model, which must outlive the planner. The members are
    // initialised in the order declared here, and the pool is built from the model.
    const ModelInfo& model;
    SessionRandom random;
    KeyPool pool;
    SessionPlan plan;
    SessionState state;
    std::vector<uint8_t> lastText, lastStatus;
};

} // namespace

// The planner lives only for this call, and the caller gets its own copy of the finished plan.
SessionPlan SessionPlan::Make(const ModelInfo& model, uint64_t seed, int baud)
{
    return Planner(model, seed, baud).Make();
}

std::string SessionPlan::Trace() const
{
    std::string text;
    // Gives every phase the same layout; the labels are all three characters wide, so the columns
    // line up.
    auto line = [&text](const std::string& label, const SessionAction& action) {
        text += "  " + label + "  " + action.Text() + "\n";
    };
    // Only the random actions are numbered, from 1. Three digits are enough: two opening calls
    // plus 40 draws of at most seven actions each make 282.
    int n = 0;
    for (const SessionAction& action : actions) {
        char label[8];
        std::snprintf(label, sizeof label, "%3d", ++n);
        line(label, action);
    }
    for (const SessionAction& action : beforeIdle) line("  I", action);
    for (const SessionAction& action : restore) line("  R", action);
    for (const SessionAction& action : finalImage) line("  F", action);
    for (const SessionProbe& probe : probes) line("  P", probe.action);
    return text;
}
