#pragma once
// Threads for simulated driver sessions: real threads, but only one runs at a time, and it
// hands over only where it waits or yields (the fake platform yields at every call of the
// driver that another thread could interleave with). Which thread runs next is picked by a
// seeded generator, so a seed replays the same interleaving. Time is virtual: it passes only
// when no thread can run until a moment to come. Threads that can never go on again (a
// deadlock) end the process, after the report of whoever runs the threads.

#include <cstdint>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

class SimulatedThreads {
public:
    using Id = int;
    static constexpr int64_t kNever = INT64_MAX;

    // onStuck: says what was going on, before the process ends on a deadlock.
    SimulatedThreads(uint64_t seed, std::function<void(const std::string&)> onStuck);
    ~SimulatedThreads();
    SimulatedThreads(const SimulatedThreads&) = delete;
    SimulatedThreads& operator=(const SimulatedThreads&) = delete;

    // A new thread, runnable from the next hand-over; from the test or a simulated thread.
    Id Spawn(const std::string& name, std::function<void()> body);
    // From the test's own thread: runs the threads until all have ended. Time running past
    // limit counts as a deadlock: some thread waits for what never comes while others go on.
    void Run(int64_t limit = kNever);

    // From the running thread: another thread may run first.
    void Yield();
    // Waits until ready() holds (it is asked whenever a thread is picked) or until the
    // virtual time reaches deadline; the result is ready(). what: for a report of a deadlock.
    bool WaitUntil(const std::function<bool()>& ready, int64_t deadline = kNever, const char* what = "");
    void Sleep(int64_t ms);

    int64_t Now() const { return now; }
    Id Current() const { return running; }
    bool Finished(Id id) const;
    const std::string& Name(Id id) const;
    // The seeded generator; only the running thread uses it.
    std::mt19937_64& Random() { return random; }

private:
    struct Thread;

    // Picks the next thread (advancing the time when none can run now); -1 when none can.
    Id Pick();
    // The running thread hands over to next and waits for its own turn again.
    void SwitchTo(Id next);
    void Entry(Id id);
    bool Runnable(const Thread& thread) const;
    [[noreturn]] void Stuck(const std::string& what);

    std::vector<std::unique_ptr<Thread>> threads;
    std::mt19937_64 random;
    int64_t now = 0;
    int64_t limit = kNever;
    Id running = -1;

    std::function<void(const std::string&)> onStuck;
    std::mutex mutex;
    std::condition_variable turn;
};
