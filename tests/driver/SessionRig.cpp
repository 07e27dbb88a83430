/*
 * Puts a driver session on simulated threads, display and platform and lets a test script drive
 * it. Run spawns the script and runs the scheduler; within the script, Init gives the driver the
 * key callback and Pump repeats rounds of dispatching and sleeping. The callback has no context
 * argument, so it finds its rig through a file-wide pointer set by the constructor and cleared by
 * the destructor: one rig at a time.
 */
#include "SessionRig.h"

#include <cstdio>

#include "DriverLog.h"
#include "DriverLogCapture.h"

namespace {
SessionRig* rig = nullptr;

int JFW_STDCALL RecordKey(uint32_t code, uint32_t routing)
{
    if (rig) rig->keys.push_back({code, routing});
    return 0;
}

const ModelInfo& Row(const char* name)
{
    const ModelInfo* model = FindModel(name);
    // The members are built from this reference, so a name without a row ends the run here.
    if (!model) std::abort();
    return *model;
}
}

SessionRig::SessionRig(const char* name, std::string definitions, uint64_t seed)
    : model(Row(name)),
      threads(seed, nullptr),
      display(model),
      platform(threads, display, std::move(definitions)),
      driver(platform, model),
      logMode(LogMode)
{
    LogMode = 1;
    DriverLogCapture::Messages().clear();
    rig = this;
}

SessionRig::~SessionRig()
{
    rig = nullptr;
    LogMode = logMode;
}

void SessionRig::Run(const std::function<void()>& script)
{
    threads.Spawn("host", script);
    threads.Run();
}

uint32_t SessionRig::Init(const char* port) { return driver.BrlInit(port, RecordKey); }

void SessionRig::Pump(int64_t ms)
{
    PumpUntil([] { return false; }, ms);
}

bool SessionRig::PumpUntil(const std::function<bool()>& done, int64_t ms)
{
    // A round comes before the look at the clock, so even 0 ms gives one. If the calls themselves
    // take no time, 100 ms gives six, at 0, 20, up to 100.
    const int64_t until = threads.Now() + ms;
    for (;;) {
        platform.DispatchWake();
        if (model.generation == Generation::ReaderThread)
            platform.DispatchPortData();
        else
            driver.BrlTimer();
        if (done()) return true;
        if (threads.Now() >= until) return false;
        threads.Sleep(kTimerMs);
    }
}

void SessionRig::Show(std::vector<uint8_t> cells)
{
    driver.BrlDisplay(cells.data(), static_cast<int32_t>(cells.size()));
}

std::vector<uint8_t> SessionRig::Text(std::vector<uint8_t> cells) const
{
    cells.resize(static_cast<std::size_t>(model.textCells), 0);
    return cells;
}

int SessionRig::LogCount(const std::string& what) const
{
    int n = 0;
    for (const std::string& line : DriverLogCapture::Messages())
        if (line.find(what) != std::string::npos) ++n;
    return n;
}

int SessionRig::LogLines() const { return static_cast<int>(DriverLogCapture::Messages().size()); }
