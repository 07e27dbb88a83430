#include "SimulatedPlatform.h"

#include "BrailleInputFakes.h"
#include "WindowEvents.h"

namespace {
FakeKeyboard& SystemKeyboard()
{
    static FakeKeyboard keyboard;
    return keyboard;
}
}

SimulatedPlatform::SimulatedPlatform(SimulatedThreads& threads, SimulatedDisplay& display, std::string definitions)
    : threads(threads), display(display), definitions(std::move(definitions))
{
}

bool SimulatedPlatform::TakeLock(SimulatedThreads::Id me)
{
    if (owner >= 0 && owner != me) return false;
    owner = me;
    ++depth;
    return true;
}

void SimulatedPlatform::Lock()
{
    const SimulatedThreads::Id me = threads.Current();
    threads.Yield();
    threads.WaitUntil([this, me] { return owner < 0 || owner == me; }, SimulatedThreads::kNever, "the lock");
    TakeLock(me);
}

void SimulatedPlatform::Unlock()
{
    if (--depth == 0) owner = -1;
    threads.Yield();
}

bool SimulatedPlatform::StartWorker(std::function<void()> routine)
{
    if (WorkerActive()) return true;
    if (worker >= 0) {
        // A done thread may still be on its last lines: it is joined first.
        stopRequested = true;
        const SimulatedThreads::Id old = worker;
        threads.WaitUntil([this, old] { return threads.Finished(old); }, SimulatedThreads::kNever, "the old worker");
    }
    stopRequested = false;
    workerDone = false;
    worker = threads.Spawn("watchdog", std::move(routine));
    workers.push_back(worker);
    if (WorkersAlive() > mostWorkersAlive) mostWorkersAlive = WorkersAlive();
    return true;
}

void SimulatedPlatform::StopWorker()
{
    if (worker < 0) return;
    stopRequested = true;
    const SimulatedThreads::Id old = worker;
    threads.WaitUntil([this, old] { return threads.Finished(old); }, SimulatedThreads::kNever, "the worker to end");
    workerDone = true;
}

int SimulatedPlatform::WorkersAlive() const
{
    int alive = 0;
    for (SimulatedThreads::Id id : workers)
        if (!threads.Finished(id)) ++alive;
    return alive;
}

bool SimulatedPlatform::WorkerWait(uint32_t ms)
{
    if (ms == 0) {
        threads.Yield();
        return stopRequested;
    }
    threads.WaitUntil([this] { return stopRequested; }, threads.Now() + ms);
    return stopRequested;
}

bool SimulatedPlatform::WorkerLock()
{
    const SimulatedThreads::Id me = threads.Current();
    threads.Yield();
    threads.WaitUntil([this, me] { return owner < 0 || owner == me || stopRequested; }, SimulatedThreads::kNever,
                      "the lock, as the worker");
    return TakeLock(me);
}

void SimulatedPlatform::OpenWindow(WindowEvents& events) { window = &events; }

std::unique_ptr<SerialPort> SimulatedPlatform::OpenPort(const char* portText, const PortOptions& options)
{
    // Opening takes a while: the host's other threads go on meanwhile.
    threads.Yield();
    return display.Open(portText, options);
}

std::unique_ptr<DefinitionFile> SimulatedPlatform::OpenDefinitionFile()
{
    return std::make_unique<MemoryDefinitionFile>(definitions, !definitions.empty());
}

KeyboardSystem& SimulatedPlatform::Keyboard() { return SystemKeyboard(); }

void SimulatedPlatform::InjectKeys(const std::vector<KeyRecord>& records)
{
    // A keyboard hook of the host may wait for another of its threads that calls the driver.
    if (owner >= 0 && owner == threads.Current()) ++injectedUnderLock;
    threads.Yield();
    injected.push_back(records);
    for (const KeyRecord& record : records) {
        if (record.unicode) continue;
        if (record.release)
            keysDown.erase(record.vk);
        else
            keysDown.insert(record.vk);
    }
}

void SimulatedPlatform::DispatchPortData()
{
    // A message for each buffer the reader thread read.
    for (std::vector<uint8_t> bytes = display.TakeBackgroundInput(); !bytes.empty() && window;
         bytes = display.TakeBackgroundInput())
        window->OnPortData(bytes.data(), static_cast<unsigned>(bytes.size()));
}

void SimulatedPlatform::WakeAfter(uint32_t ms)
{
    if (!window) return;
    wakeAsked = true;
    wakeAt = threads.Now() + ms;
}

void SimulatedPlatform::DispatchWake()
{
    if (!wakeAsked || !window || threads.Now() < wakeAt) return;
    wakeAsked = false;
    window->OnWake();
}
