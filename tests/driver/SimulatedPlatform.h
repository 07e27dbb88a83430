#pragma once
// The platform of a driver session in a test: the driver lock, the worker, the clock and the
// waits run on simulated threads (every call is a point where another thread may run), ports
// open on a simulated display, key definitions come from text, and keystrokes go to a keyboard
// that remembers which keys are down.

#include <deque>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "DriverPlatform.h"
#include "SimulatedDisplay.h"
#include "SimulatedThreads.h"

class SimulatedPlatform : public DriverPlatform {
public:
    SimulatedPlatform(SimulatedThreads& threads, SimulatedDisplay& display, std::string definitions = "");

    void Lock() override;
    void Unlock() override;
    uint32_t Ticks() override { return static_cast<uint32_t>(threads.Now()); }
    void Pause(uint32_t ms) override;
    CalendarDate Today() override { return {2024, 5, 17}; }

    bool StartWorker(std::function<void()> routine) override;
    void StopWorker() override;
    bool WorkerActive() override { return worker >= 0 && !Worker(worker).done; }
    unsigned long WorkerHandle() override { return WorkerActive() ? static_cast<unsigned long>(worker + 1) : 0; }
    bool WorkerWait(uint32_t ms) override;
    bool WorkerLock() override;
    void WorkerDone() override;
    // How long StopWorker waits before it leaves a busy worker to end by itself.
    static constexpr int64_t kWorkerStopWaitMs = 1000;

    void OpenWindow(WindowEvents& events) override;
    void CloseWindow() override
    {
        window = nullptr;
        wakeAsked = false;  // a window's timers go with it
    }
    void WakeAfter(uint32_t ms) override;

    std::unique_ptr<SerialPort> OpenPort(const char* portText, const PortOptions& options) override;

    std::unique_ptr<DefinitionFile> OpenDefinitionFile() override;
    KeyboardSystem& Keyboard() override;
    uintptr_t UserKeyboardLayout() override { return 0x04090409; }
    bool IsNtPlatform() override { return true; }
    void InjectKeys(const std::vector<KeyRecord>& records) override;

    // The window's thread hands on what the reader thread posted when the driver has waited on
    // it (a pause, a write held by the line), as a thread that pumps its messages while it
    // waits: a host call inside another. Waited: the end of such a wait.
    void DispatchWhileWaiting(bool dispatch) { dispatchWhileWaiting = dispatch; }
    void Waited();

    // Opens that begin while this is set hang (a port that is switched off) until released.
    void HangOpens(bool hang) { hangOpens = hang; }
    void ReleaseHungOpens() { ++releases; }

    // A reader thread's pass: what it read of the open port, or its failed read of a dead one,
    // posted to the window (a WM_PORTDATA message each).
    void ReadInBackground();
    // The window's thread handles what was posted.
    void DispatchPosted();
    // Both: the reader thread reads, the window hands it on.
    void DispatchPortData();
    // The window's thread hands on a wake-up that is due (a WM_TIMER message).
    void DispatchWake();
    bool WakeAsked() const { return wakeAsked; }
    WindowEvents* Window() const { return window; }

    // What a test looks at.
    int WorkersAlive() const;
    int MostWorkersAlive() const { return mostWorkersAlive; }
    // Keys down in the system, and every batch injected.
    const std::set<uint16_t>& KeysDown() const { return keysDown; }
    const std::vector<std::vector<KeyRecord>>& Injected() const { return injected; }
    // Batches injected by a thread that held the driver lock.
    int InjectedUnderLock() const { return injectedUnderLock; }
    // Whether the calling thread holds the driver lock.
    bool LockHeldHere() const { return owner >= 0 && owner == threads.Current(); }
    // Told on the holder's thread when the driver lock has just been taken (true) and when it
    // is about to be given up (false), outermost hold only: what the driver did in between is
    // one step that no other thread saw half done.
    void OnLockEdge(std::function<void(bool taken)> edge) { lockEdge = std::move(edge); }
    // A reader thread's failed read, as the window hands it to the driver.
    void OnFailureDispatched(std::function<void(uint64_t port)> seen) { failureDispatched = std::move(seen); }

private:
    bool TakeLock(SimulatedThreads::Id me);
    // One buffer or failure of the reader thread posted; false when there is nothing more.
    bool ReadOnce();
    struct WorkerThread {
        SimulatedThreads::Id thread;
        bool stop = false;
        bool done = false;
    };
    // By index in workers; the calling thread's own, or null.
    WorkerThread& Worker(int index) { return workers[static_cast<std::size_t>(index)]; }
    const WorkerThread& Worker(int index) const { return workers[static_cast<std::size_t>(index)]; }
    WorkerThread* Me();
    struct Posted {
        uint64_t port;
        std::vector<uint8_t> bytes;
        bool failed;
    };

    SimulatedThreads& threads;
    SimulatedDisplay& display;
    std::string definitions;
    SimulatedThreads::Id owner = -1;
    int depth = 0;
    std::vector<WorkerThread> workers;
    int worker = -1;  // index of the worker; -1 when none or the last was left to itself
    int mostWorkersAlive = 0;
    bool hangOpens = false;
    uint64_t releases = 0;
    std::deque<Posted> posted;
    WindowEvents* window = nullptr;
    SimulatedThreads::Id windowThread = -1;
    bool dispatchWhileWaiting = false;
    bool wakeAsked = false;
    int64_t wakeAt = 0;
    std::set<uint16_t> keysDown;
    std::vector<std::vector<KeyRecord>> injected;
    int injectedUnderLock = 0;
    std::function<void(bool)> lockEdge;
    std::function<void(uint64_t)> failureDispatched;
};
