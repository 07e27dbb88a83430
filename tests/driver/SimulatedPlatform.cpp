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
    if (++depth == 1 && lockEdge) lockEdge(true);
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
    if (depth == 1 && lockEdge) lockEdge(false);
    if (--depth == 0) owner = -1;
    threads.Yield();
}

SimulatedPlatform::WorkerThread* SimulatedPlatform::Me()
{
    for (WorkerThread& w : workers)
        if (w.thread == threads.Current()) return &w;
    return nullptr;
}

bool SimulatedPlatform::StartWorker(std::function<void()> routine)
{
    if (WorkerActive()) return true;
    if (worker >= 0) {
        // A done thread may still be on its last lines: it is joined first.
        Worker(worker).stop = true;
        const SimulatedThreads::Id old = Worker(worker).thread;
        threads.WaitUntil([this, old] { return threads.Finished(old); }, SimulatedThreads::kNever, "the old worker");
    }
    WorkerThread fresh;
    fresh.thread = threads.Spawn("watchdog", std::move(routine));
    workers.push_back(fresh);
    worker = static_cast<int>(workers.size()) - 1;
    if (WorkersAlive() > mostWorkersAlive) mostWorkersAlive = WorkersAlive();
    return true;
}

void SimulatedPlatform::StopWorker()
{
    if (worker < 0) return;
    const int stopping = worker;
    Worker(stopping).stop = true;
    const SimulatedThreads::Id old = Worker(stopping).thread;
    threads.WaitUntil([this, old] { return threads.Finished(old); }, threads.Now() + kWorkerStopWaitMs,
                      "the worker to end");
    // Ended, or left to end by itself: either way no longer the worker.
    Worker(stopping).done = true;
    if (worker == stopping) worker = -1;
}

void SimulatedPlatform::WorkerDone()
{
    // One left to itself is no longer the worker: whatever it says changes nothing.
    if (worker >= 0 && Worker(worker).thread == threads.Current()) Worker(worker).done = true;
}

int SimulatedPlatform::WorkersAlive() const
{
    int alive = 0;
    for (const WorkerThread& w : workers)
        if (!threads.Finished(w.thread)) ++alive;
    return alive;
}

bool SimulatedPlatform::WorkerWait(uint32_t ms)
{
    WorkerThread* me = Me();
    if (!me) return true;
    if (ms == 0) {
        threads.Yield();
        return me->stop;
    }
    threads.WaitUntil([me] { return me->stop; }, threads.Now() + ms);
    return me->stop;
}

bool SimulatedPlatform::WorkerLock()
{
    const SimulatedThreads::Id id = threads.Current();
    WorkerThread* me = Me();
    if (!me) return false;
    threads.Yield();
    threads.WaitUntil([this, id, me] { return owner < 0 || owner == id || me->stop; }, SimulatedThreads::kNever,
                      "the lock, as the worker");
    return !me->stop && TakeLock(id);
}

void SimulatedPlatform::Pause(uint32_t ms)
{
    threads.Sleep(ms);
    Waited();
}

void SimulatedPlatform::Waited()
{
    if (dispatchWhileWaiting && window && threads.Current() == windowThread) DispatchPortData();
}

void SimulatedPlatform::OpenWindow(WindowEvents& events)
{
    window = &events;
    windowThread = threads.Current();
}

std::unique_ptr<SerialPort> SimulatedPlatform::OpenPort(const char* portText, const PortOptions& options)
{
    // Opening takes a while: the host's other threads go on meanwhile.
    threads.Yield();
    if (hangOpens) {
        const uint64_t hung = releases;
        threads.WaitUntil([this, hung] { return releases != hung; }, SimulatedThreads::kNever, "an open that hangs");
    }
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

bool SimulatedPlatform::ReadOnce()
{
    // A buffer for each event of the display; a failed read once a pass (the reader thread
    // retries every 20 ms), for the reads of a port that is gone fail.
    SimulatedDisplay::BackgroundInput in = display.TakeBackgroundInput();
    if (!in.failed && in.bytes.empty()) return false;
    posted.push_back({in.port, std::move(in.bytes), in.failed});
    return !in.failed;
}

void SimulatedPlatform::ReadInBackground()
{
    while (ReadOnce()) {
    }
}

void SimulatedPlatform::DispatchPosted()
{
    while (!posted.empty() && window) {
        Posted message = std::move(posted.front());
        posted.pop_front();
        if (message.failed) {
            if (failureDispatched) failureDispatched(message.port);
            window->OnPortFailed(message.port);
        }
        else
            window->OnPortData(message.port, message.bytes.data(), static_cast<unsigned>(message.bytes.size()));
    }
}

void SimulatedPlatform::DispatchPortData()
{
    // Each buffer is handed on before the next is read, as a reader thread and a window that
    // keep up with the display.
    DispatchPosted();
    for (bool more = true; more;) {
        more = ReadOnce();
        DispatchPosted();
    }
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
