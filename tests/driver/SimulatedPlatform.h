#pragma once
// The platform of a driver session in a test: the driver lock, the worker, the clock and the
// waits run on simulated threads (every call is a point where another thread may run), ports
// open on a simulated display, key definitions come from text, and keystrokes go to a keyboard
// that remembers which keys are down.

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
    void Pause(uint32_t ms) override { threads.Sleep(ms); }
    CalendarDate Today() override { return {2024, 5, 17}; }

    bool StartWorker(std::function<void()> routine) override;
    void StopWorker() override;
    bool WorkerActive() override { return worker >= 0 && !workerDone; }
    unsigned long WorkerHandle() override { return WorkerActive() ? static_cast<unsigned long>(worker + 1) : 0; }
    bool WorkerWait(uint32_t ms) override;
    bool WorkerLock() override;
    void WorkerDone() override { workerDone = true; }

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

    // The window's thread hands on what a reader thread read (a WM_PORTDATA message).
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

private:
    bool TakeLock(SimulatedThreads::Id me);

    SimulatedThreads& threads;
    SimulatedDisplay& display;
    std::string definitions;
    SimulatedThreads::Id owner = -1;
    int depth = 0;
    std::vector<SimulatedThreads::Id> workers;
    SimulatedThreads::Id worker = -1;
    bool workerDone = true;
    bool stopRequested = false;
    int mostWorkersAlive = 0;
    WindowEvents* window = nullptr;
    bool wakeAsked = false;
    int64_t wakeAt = 0;
    std::set<uint16_t> keysDown;
    std::vector<std::vector<KeyRecord>> injected;
    int injectedUnderLock = 0;
};
