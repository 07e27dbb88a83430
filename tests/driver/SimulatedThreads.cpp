/*
 * Lets real threads run one at a time by passing a turn: running names the thread that may go on,
 * and the others sleep on one condition variable until it names them. A thread that yields, waits
 * or ends calls Pick, which draws among the runnable threads or moves the virtual time forward,
 * and then hands the turn over. Run gives the first turn and gets it back as -1 when no unfinished
 * thread is left. The mutex guards the hand-over; the rest of the shared state needs none, because
 * it is touched by whoever has the turn.
 */
#include "SimulatedThreads.h"

#include <cstdio>
#include <cstdlib>
#include <exception>

namespace {
// A thread that may go on is kept with this chance (in percent): fewer hand-overs, longer
// stretches of one thread, and still every interleaving at the points where threads meet.
constexpr unsigned kKeepRunning = 60;
}

struct SimulatedThreads::Thread {
    std::string name;
    std::function<void()> body;
    std::function<bool()> ready;  // null: runnable
    int64_t deadline = kNever;
    const char* waitsFor = "";
    bool finished = false;
    std::thread thread;
};

SimulatedThreads::SimulatedThreads(uint64_t seed, std::function<void(const std::string&)> onStuck)
    : random(seed), onStuck(std::move(onStuck))
{
}

SimulatedThreads::~SimulatedThreads()
{
    for (auto& thread : threads)
        if (thread->thread.joinable()) thread->thread.join();
}

SimulatedThreads::Id SimulatedThreads::Spawn(const std::string& name, std::function<void()> body)
{
    auto thread = std::make_unique<Thread>();
    thread->name = name;
    thread->body = std::move(body);
    // The id is the index in threads. The entry is in the list before its real thread starts,
    // since Entry looks it up by id, and it is held by pointer so that a waiting thread's
    // reference survives a later Spawn.
    Id id = static_cast<Id>(threads.size());
    threads.push_back(std::move(thread));
    threads.back()->thread = std::thread([this, id] { Entry(id); });
    return id;
}

bool SimulatedThreads::Finished(Id id) const { return threads.at(static_cast<std::size_t>(id))->finished; }

const std::string& SimulatedThreads::Name(Id id) const { return threads.at(static_cast<std::size_t>(id))->name; }

bool SimulatedThreads::Runnable(const Thread& thread) const
{
    if (thread.finished) return false;
    // A deadline that has come makes a waiting thread runnable whatever its condition says. The
    // condition is asked on the thread that picks, not on the one that waits.
    return !thread.ready || thread.deadline <= now || thread.ready();
}

void SimulatedThreads::Stuck(const std::string& what)
{
    std::string text = what;
    for (const auto& thread : threads)
        if (!thread->finished) text += " " + thread->name + (thread->ready ? std::string("(waiting for ") + thread->waitsFor + ")" : "");
    if (onStuck) onStuck(text);
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
    std::abort();
}

SimulatedThreads::Id SimulatedThreads::Pick()
{
    for (;;) {
        std::vector<Id> candidates;
        for (Id id = 0; id < static_cast<Id>(threads.size()); ++id)
            if (Runnable(*threads[static_cast<std::size_t>(id)])) candidates.push_back(id);
        if (!candidates.empty()) {
            // The running thread may keep its turn first and then takes part in the general draw
            // as well: with two runnable threads it goes on in 60 + 40 / 2 = 80 of 100 cases.
            if (running >= 0 && Runnable(*threads[static_cast<std::size_t>(running)]) &&
                random() % 100 < kKeepRunning)
                return running;
            return candidates[random() % candidates.size()];
        }
        // Nobody can go on now: time passes until the first deadline.
        int64_t next = kNever;
        for (const auto& thread : threads)
            if (!thread->finished && thread->deadline < next) next = thread->deadline;
        // No deadline is left, which means either that all threads have ended or that the rest are
        // deadlocked; the caller has to tell these apart.
        if (next == kNever) return -1;
        if (next > limit) Stuck("time ran out at " + std::to_string(now) + " ms:");
        now = next;
    }
}

void SimulatedThreads::SwitchTo(Id next)
{
    const Id me = running;
    std::unique_lock<std::mutex> lock(mutex);
    running = next;
    turn.notify_all();
    // The hand-over wakes all sleepers, so each checks whether the turn is its own. The caller's
    // id was read before running changed, or it would wait for the turn of next.
    turn.wait(lock, [&] { return running == me; });
}

void SimulatedThreads::Entry(Id id)
{
    {
        std::unique_lock<std::mutex> lock(mutex);
        turn.wait(lock, [&] { return running == id; });
    }
    Thread& self = *threads[static_cast<std::size_t>(id)];
    try {
        self.body();
    } catch (const std::exception& e) {
        Stuck(self.name + " threw: " + e.what() + ";");
    }
    // Marked before Pick, so that the ended thread is not drawn again.
    self.finished = true;
    self.ready = nullptr;
    // A result of -1 with an unfinished thread is a deadlock; otherwise it is stored in running
    // and wakes Run.
    Id next = Pick();
    if (next < 0)
        for (const auto& thread : threads)
            if (!thread->finished) Stuck("deadlock after " + self.name + " ended:");
    std::lock_guard<std::mutex> lock(mutex);
    running = next;
    turn.notify_all();
}

void SimulatedThreads::Run(int64_t timeLimit)
{
    limit = timeLimit;
    Id first = Pick();
    if (first < 0) return;
    {
        std::unique_lock<std::mutex> lock(mutex);
        running = first;
        turn.notify_all();
        turn.wait(lock, [&] { return running < 0; });
    }
    for (auto& thread : threads) thread->thread.join();
}

void SimulatedThreads::Yield()
{
    // Never -1 here: the caller has no condition set and is itself runnable.
    Id next = Pick();
    if (next != running) SwitchTo(next);
}

bool SimulatedThreads::WaitUntil(const std::function<bool()>& ready, int64_t deadline, const char* what)
{
    Thread& self = *threads[static_cast<std::size_t>(running)];
    self.ready = ready;
    self.deadline = deadline;
    self.waitsFor = what;
    // May pick the caller itself, when its condition already holds or when time moves to its own
    // deadline; then no hand-over takes place.
    Id next = Pick();
    if (next < 0) Stuck("deadlock: " + self.name + " waits and nobody can go on:");
    if (next != running) SwitchTo(next);
    self.ready = nullptr;
    self.deadline = kNever;
    return ready();
}

void SimulatedThreads::Sleep(int64_t ms)
{
    // The condition never holds, so the deadline alone ends the wait. Sleep(0) is already due and
    // acts like Yield.
    WaitUntil([] { return false; }, now + ms);
}
