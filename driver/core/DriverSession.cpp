#include "DriverSession.h"

#include <cstring>

#include "CBrailleDevice.h"
#include "CBralInputKeys.h"
#include "DriverLog.h"

#ifndef PRODUCT_VERSION_TEXT
#define PRODUCT_VERSION_TEXT "(version unknown)"
#endif

namespace {
constexpr unsigned kQuerySuspend = 0;        // PBT_APMQUERYSUSPEND
constexpr unsigned kQuerySuspendFailed = 2;  // PBT_APMQUERYSUSPENDFAILED
constexpr unsigned kSuspend = 4;             // PBT_APMSUSPEND
constexpr unsigned kResumeCritical = 6;      // PBT_APMRESUMECRITICAL
constexpr unsigned kResumeSuspend = 7;       // PBT_APMRESUMESUSPEND

// Calls the host's key callback in a frame of its own without a frame pointer, so that a
// callback declared in the wrong calling convention unbalances this frame and fails at once,
// where the tests see it, instead of corrupting its caller's.
#if defined(__GNUC__) && !defined(__clang__)
__attribute__((noinline, optimize("omit-frame-pointer")))
#endif
int CallKeyFunction(JFWKEYFUNC keyFunc, uint32_t code, uint32_t routing)
{
    volatile int result = keyFunc(code, routing);
    return result;
}
}

// A call from the host (an export or the hidden window): holds the driver lock against the
// watchdog and the host's other threads, and hands over key callbacks and keystrokes only
// once the lock is given up, so that a host whose callback or keyboard hook waits for another
// of its threads that calls the driver does not hang.
class SCOPED_CAPABILITY DriverSession::HostCall {
public:
    explicit HostCall(DriverSession& session) ACQUIRE(session.platform) : session(session)
    {
        session.platform.Lock();
        ++session.callDepth;
    }
    ~HostCall() RELEASE() { session.EndCall(); }
    HostCall(const HostCall&) = delete;
    HostCall& operator=(const HostCall&) = delete;

private:
    DriverSession& session;
};

// The watchdog's hold of the driver lock; keystrokes made meanwhile go out once it is given up.
// Whoever finds it held says so (LockIsHeld) before touching what the lock guards.
class DriverSession::WorkerCall {
public:
    explicit WorkerCall(DriverSession& session) NO_THREAD_SAFETY_ANALYSIS : session(session),
                                                                          held(session.platform.WorkerLock())
    {
    }
    ~WorkerCall() NO_THREAD_SAFETY_ANALYSIS
    {
        if (!held) return;
        session.platform.Unlock();
        session.InjectQueuedKeys(true);
    }
    WorkerCall(const WorkerCall&) = delete;
    WorkerCall& operator=(const WorkerCall&) = delete;
    explicit operator bool() const { return held; }

private:
    DriverSession& session;
    bool held;
};

DriverSession::DriverSession(DriverPlatform& platform, const ModelInfo& model)
    : platform(platform), line(platform), model(model), policy(GenerationPolicy::For(model)), keyboard(*this)
{
}

DriverSession::~DriverSession()
{
    // By the time the DLL is unloaded the host has called BrlTerminate; a device left open
    // is not closed here, since threads must not be waited for during unloading.
}

// --- The host's calls ---

uint32_t DriverSession::BrlInit(const char* portText, JFWKEYFUNC keyFunc)
{
    if (LogMode) {
        LogMessage("BrlInit: PortInfo: %s", portText ? portText : "");
        // Which driver of which release and build (32 or 64 bits), and when: the first thing
        // support looks for.
        const CalendarDate today = platform.Today();
        LogMessage("BrlInit: %s %s, %u-bit, %s generation, %04d-%02d-%02d, port %s", model.name,
                   PRODUCT_VERSION_TEXT, static_cast<unsigned>(8 * sizeof(void*)), policy->Name(), today.year,
                   today.month, today.day, portText ? portText : "");
    }
    HostCall call(*this);
    Init(portText, keyFunc);  // answers with the cell counts even without a display
    uint32_t result = static_cast<uint32_t>(TextCellCount) + 256u * static_cast<uint32_t>(StatusCellCount);
    if (LogMode) LogMessage("BrlInit: returns %u", result);
    return result;
}

int DriverSession::BrlTerminate()
{
    if (policy->LogsModularLines() && LogMode) LogMessage("BrlTerminate Entry");
    Terminate();
    if (LogMode) LogMessage("BrlTerminate: returns 0");
    return 0;
}

int DriverSession::BrlDisplay(const unsigned char* cells, int32_t count)
{
    HostCall call(*this);
    return Display(cells, count);
}

int DriverSession::BrlDisplayStatus(const unsigned char* cells, int32_t count)
{
    HostCall call(*this);
    return DisplayStatus(cells, count);
}

int DriverSession::BrlClear()
{
    HostCall call(*this);
    return Clear();
}

int DriverSession::BrlRefresh()
{
    HostCall call(*this);
    return Refresh();
}

int DriverSession::BrlSleep(int32_t goToSleep)
{
    if (LogMode) LogMessage("BrlSleep: entry fGotoSleep: %u", static_cast<unsigned>(goToSleep));
    int result;
    {
        HostCall call(*this);
        result = Sleep(goToSleep);
    }
    if (LogMode) LogMessage("BrlSleep: returns %u", static_cast<unsigned>(result));
    return result;
}

void DriverSession::BrlTimer()
{
    HostCall call(*this);
    Timer();
}

void DriverSession::EndCall()
{
    // A host call inside another (a message dispatched while the driver waits) leaves the
    // hand-over to the outer one, which gives up the lock for good.
    if (callDepth > 1) {
        --callDepth;
        platform.Unlock();
        return;
    }
    // Whichever call comes first once the line is free sends the frame that waited; still as
    // a call, so that one dispatched while the write waits leaves its hand-over to this one.
    SendWaitingFrame();
    --callDepth;
    std::vector<Delivery> deliveries;
    deliveries.swap(pending);
    JFWKEYFUNC keyFunc = KeyFunc;
    const bool keysQueued = !keyBatches.empty();
    platform.Unlock();
    for (const Delivery& delivery : deliveries) {
        if (delivery.keys)
            InjectQueuedKeys(false);
        else if (keyFunc)
            CallKeyFunction(keyFunc, delivery.code, delivery.routing);
    }
    // Batches of the watchdog, or of a call whose injector was busy, are not left waiting.
    if (keysQueued) InjectQueuedKeys(false);
}

void DriverSession::InjectQueuedKeys(bool worker)
{
    // The worker gives up when it is being stopped: the next host call injects what is left.
    if (!TakeLock(worker)) return;
    if (injecting) {
        platform.Unlock();
        return;
    }
    injecting = true;
    while (!keyBatches.empty()) {
        std::vector<KeyRecord> batch = std::move(keyBatches.front());
        keyBatches.pop_front();
        // A low-level keyboard hook of the host may run on a thread that calls the driver: no
        // input is injected while the lock is held.
        platform.Unlock();
        platform.InjectKeys(batch);
        if (!TakeLock(worker)) {
            injecting = false;
            return;
        }
    }
    injecting = false;
    platform.Unlock();
}

bool DriverSession::TakeLock(bool worker)
{
    if (worker) return platform.WorkerLock();
    platform.Lock();
    return true;
}

void DriverSession::CallKeyFunc(uint32_t code, uint32_t routing)
{
    Delivery delivery;
    delivery.code = code;
    delivery.routing = routing;
    pending.push_back(delivery);
}

void DriverSession::QueueKeys(std::vector<KeyRecord> records)
{
    if (records.empty()) return;
    keyBatches.push_back(std::move(records));
    if (callDepth > 0) {
        Delivery delivery;
        delivery.keys = true;
        pending.push_back(delivery);
    }
}

uint16_t DriverSession::QueuedKeyboard::ScanCharacter(uint16_t character, uintptr_t layout, bool isNt)
{
    return session.platform.Keyboard().ScanCharacter(character, layout, isNt);
}

std::string DriverSession::QueuedKeyboard::ToAnsi(uint16_t character)
{
    return session.platform.Keyboard().ToAnsi(character);
}

std::u16string DriverSession::QueuedKeyboard::FromAnsi(const std::string& text)
{
    return session.platform.Keyboard().FromAnsi(text);
}

// The braille keyboard types only while it handles the session's input, under the lock; the
// keyboard interface it types through knows nothing of the lock.
int DriverSession::QueuedKeyboard::SendKeys(const std::vector<KeyRecord>& records) NO_THREAD_SAFETY_ANALYSIS
{
    session.QueueKeys(records);
    return static_cast<int>(records.size());
}

// --- The hidden window ---

long DriverSession::OnPowerBroadcast(unsigned event)
{
    HostCall call(*this);
    const unsigned thisEvent = ++powerEvents;
    const bool modularLines = policy->LogsModularLines() && LogMode;
    auto line = [modularLines](const char* text) {
        if (modularLines) LogMessage("%s", text);
    };
    switch (event) {
    case kQuerySuspend:
        line("PWR: PBT_APMQUERYSUSPEND");
        if (!state.PoweredDown()) PowerDown("PWR: PBT_APMQUERYSUSPEND -> Sleep");
        state.SetPower(ConnectionState::Power::SuspendAsked);
        return 1;
    case kSuspend:
        line("PWR: PBT_APMSUSPEND");
        if (!state.PoweredDown()) PowerDown("PWR: PBT_APMSUSPEND -> Sleep");
        state.SetPower(ConnectionState::Power::Suspended);
        return 0;
    case kQuerySuspendFailed:
        line("PWR: PBT_APMQUERYSUSPENDFAILED");
        if (state.PoweredDown()) PowerUp("PWR: PBT_APMQUERYSUSPENDFAILED -> Wakeup");
        state.SetPower(ConnectionState::Power::On);
        return 0;
    case kResumeSuspend:
        line("PWR: PBT_APMRESUMESUSPEND");
        if (state.PoweredDown()) {
            line("PWR: PBT_APMRESUMESUSPEND -> Wakeup");
            // The display needs a moment after the PC wakes; the host's calls go on meanwhile.
            PauseOutsideLock(kResumeDelayMs);
            // A later power event has taken over.
            if (powerEvents != thisEvent) return 0;
            PowerUp(nullptr);
        }
        state.SetPower(ConnectionState::Power::On);
        return 0;
    case kResumeCritical:
        line("PWR: PBT_APMRESUMECRITICAL");
        if (!state.PoweredDown()) PowerDown("PWR: PBT_APMRESUMECRITICAL -> Sleep");
        PowerUp("PWR: PBT_APMRESUMECRITICAL -> Wakeup");
        state.SetPower(ConnectionState::Power::On);
        return 0;
    default:
        return 0;
    }
}

void DriverSession::PauseOutsideLock(uint32_t ms)
{
    // A nested call cannot give up a lock its outer call holds.
    if (callDepth != 1) {
        platform.Pause(ms);
        return;
    }
    --callDepth;
    platform.Unlock();
    platform.Pause(ms);
    platform.Lock();
    ++callDepth;
}

void DriverSession::PowerDown(const char* line)
{
    if (policy->LogsModularLines() && LogMode) LogMessage("%s", line);
    if (device && device->PortDown(PowerCause::Power)) return;
    CloseDevice(true);
}

void DriverSession::PowerUp(const char* line)
{
    if (line && policy->LogsModularLines() && LogMode) LogMessage("%s", line);
    if (!state.MayOpen()) return;
    if (device) {
        // A device kept through the power-down reopens its own port.
        device->PortUp(PowerCause::Power, PortText);
        AfterReopen();
        return;
    }
    // A reopen after a power event that fails hands the port to the watchdog, and one that
    // succeeds shows the current image at once.
    if (state.Asleep()) return;  // the host's wake-up opens the port
    if (InitDevice(PortText)) {
        Refresh();
    } else if (!state.Reconnecting()) {
        StartReconnect();
    }
}

void DriverSession::AfterReopen()
{
    if (!device) return;
    // The modules are new to the device, and their keys were let go unseen.
    ClearKeys();
    if (!device->IsAwake() || device->IsOpen()) return;
    // The port did not open: the watchdog opens a new device. One already running would take
    // this one, kept without a port, for an open port and end.
    if (state.Reconnecting())
        CloseDevice(true);
    else
        StartReconnect();
}

void DriverSession::OnPortData(uint64_t port, const unsigned char* bytes, unsigned count)
{
    HostCall call(*this);
    // Read before its port was closed: the device that replaced it did not send it.
    for (unsigned i = 0; i < count && device && device->PortId() == port; ++i) ProcessByte(bytes[i]);
}

void DriverSession::OnPortFailed(uint64_t port)
{
    HostCall call(*this);
    // As a polled port's failed read. While reconnecting, a port opened by a wake-up is the
    // watchdog's to check.
    if (device && device->PortId() == port && !state.Reconnecting()) CountSend(false);
}

void DriverSession::OnWake()
{
    HostCall call(*this);
    wakeAsked = false;  // the call's end sends the frame, or asks again
}

void DriverSession::SendWaitingFrame()
{
    if (!frameWaiting) return;
    if (!device || state.Reconnecting() || !state.InSession()) {
        // Whatever opens the port next shows the image.
        frameWaiting = false;
        return;
    }
    const uint32_t now = platform.Ticks();
    const uint32_t wait = line.MsUntilFree(now);
    if (wait == 0) {
        Refresh();
        return;
    }
    // A wake-up long overdue went with a window that was replaced: ask again.
    if (wakeAsked && static_cast<int32_t>(now - wakeDue) < static_cast<int32_t>(kWakeOverdueMs)) return;
    wakeAsked = true;
    wakeDue = now + wait;
    platform.WakeAfter(wait);
}

// --- The driver object ---

int DriverSession::Init(const char* portText, JFWKEYFUNC keyFunc)
{
    if (LogMode) LogMessage("CPeltoBrailleDriver::Init PortInfo: %s", portText ? portText : "");
    platform.OpenWindow(*this);
    wakeAsked = false;  // a wake-up asked of an earlier window went with it
    KeyFunc = keyFunc;
    StorePortText(portText);
    state.SessionBegins();
    int opened = InitDevice(PortText);
    SetupDevice(2000);
    if (!opened) StartReconnect();  // no display yet: the watchdog keeps trying
    return 1;
}

int DriverSession::InitDevice(const char* portText)
{
    if (LogMode) LogMessage("CPeltoBrailleDriver::InitDevice PortInfo: %s", portText ? portText : "");
    if (device || !portText || !state.MayOpen()) return 0;
    std::unique_ptr<CBrailleDevice> opened = OpenDevice(portText);
    if (!opened) return 0;
    InstallDevice(std::move(opened));
    device->BeginProtocol();
    return 1;
}

PortOptions DriverSession::OpenOptions(bool quiet) const
{
    PortOptions options = policy->Port();
    options.logsAttempt = !quiet;
    return options;
}

std::unique_ptr<CBrailleDevice> DriverSession::OpenDevice(const char* portText, bool quiet)
{
    std::unique_ptr<SerialPort> port = line.OpenPort(portText, OpenOptions(quiet));
    if (!port) return nullptr;
    return policy->CreateDevice(std::move(port), *this, line);
}

void DriverSession::InstallDevice(std::unique_ptr<CBrailleDevice> opened)
{
    device = opened.release();
    state.PortInstalled();
    // Keys held when the old port closed were let go unseen: the new device's parser
    // starts afresh, so must the key table, or they would stick to every later chord.
    ClearKeys();
    if (CBralInputKeys* keys = device->BrailleKeyboard()) {
        std::unique_ptr<DefinitionFile> file = platform.OpenDefinitionFile();
        CBralInputKeys::LoadContext context;
        context.keyboardLayout = platform.UserKeyboardLayout();
        context.isNtPlatform = platform.IsNtPlatform();
        context.readsPrintKeyTable = model.writesKeyMapListing;
        if (file) keys->LoadKeyDefinitions(*file, keyboard, definitionReport, context);
    }
}

int DriverSession::SetupDevice(int)
{
    TextCellCount = model.textCells;
    StatusCellCount = model.statusCells;
    if (device && policy->SendsStartupCommands()) device->SendStartupCommands();
    return 1;
}

void DriverSession::Terminate()
{
    {
        // From here no port is opened and no watchdog started behind FreeWindow's back, by
        // another host thread's call while the lock is given up.
        HostCall call(*this);
        state.TerminateBegins();
    }
    // The watchdog may be waiting for the lock: stop it before taking the lock.
    FreeWindow();
    HostCall call(*this);
    state.ReconnectEnds();
    CloseDevice();
    // A port lost or a display asleep keeps the host's cells; the next run starts blank, so
    // that the same cells are shown again.
    std::memset(cellImage, 0, sizeof cellImage);
    std::memset(shownImage, 0, sizeof shownImage);
    // Nothing of this run reaches the next: a chord still held was let go unseen, and a
    // display put to sleep is awake for the next BrlInit.
    ClearKeys();
    state.TerminateEnds();
}

void DriverSession::CloseDevice(bool keepImage)
{
    if (!device) return;
    if (policy->LogsModularLines() && LogMode) LogMessage("CPeltoBrailleDriver::CloseDevice running");
    AtOnce blank(*this);
    CloseDeviceSteps(keepImage);
    frameWaiting = false;
}

int DriverSession::Refresh()
{
    if (!device) return 1;
    // While reconnecting, frames go nowhere and count as sent.
    if (state.Reconnecting()) return 1;
    // One frame on the line at a time: a frame handed over behind another would wait in a
    // buffer on the way, and a line slower than the host's changes would fall ever further
    // behind. The newest image goes out once the line is free; the host is told it is sent.
    if (!sendAtOnce) {
        frameWaiting = true;
        if (line.MsUntilFree(platform.Ticks()) > 0) {
            if (callDepth == 0) SendWaitingFrame();  // no call's end will see to it
            return 1;
        }
    }
    frameWaiting = false;
    int written = device->SendBuffer(cellImage, TextCellCount, StatusCellCount);
    CountSend(written != 0);
    return written;
}

int DriverSession::RefreshStatus() { return 1; }

int DriverSession::Sleep(int goToSleep)
{
    // Outside a session a wake-up would open a port and start a watchdog that nothing
    // stops before the host unloads the DLL.
    if (!state.MayOpen() || state.SleepUnchanged(goToSleep)) return 1;
    // The request is remembered whatever state the port is in: the watchdog leaves a sleeping
    // display alone, and the wake-up reopens the port or leaves it to the watchdog.
    state.SetSleep(goToSleep);
    const bool modularLines = policy->LogsModularLines();
    if (goToSleep != 0) {
        if (LogMode && (modularLines || device))
            LogMessage(modularLines ? "CPeltoBrailleDriver::Sleep GotoSleep" : "CBrailleDriver::Sleep GotoSleep");
        if (!device) return 1;  // the host's image stays for the wake-up
        {
            AtOnce blank(*this);
            Clear();  // the blank image goes out while the port is open
        }
        frameWaiting = false;
        // A device that keeps itself closes only its port.
        if (device && !device->PortDown(PowerCause::Sleep)) DestroyDevice();
        return 1;
    }
    if (LogMode) {
        if (modularLines) {
            LogMessage("CPeltoBrailleDriver::Sleep Wakeup");
        } else if (!device) {
            LogMessage("CBrailleDriver::Sleep Wakeup");
            LogMessage("CBrailleDriver::Sleep InitDevice: %s", PortText);
        }
    }
    if (device) {
        device->PortUp(PowerCause::Sleep, PortText);
        AfterReopen();
    } else {
        InitDevice(PortText);
    }
    Refresh();
    // A wake-up whose reopen fails would leave the display dark for good.
    if (!device && !state.Reconnecting()) StartReconnect();
    return 1;
}

void DriverSession::Timer()
{
    if (state.Asleep() || !device) return;
    unsigned char buffer[80];
    int n = device->Read(buffer, sizeof buffer);
    if (n < 0) {
        // A lost port shows in the reads too: its keys come back even while the host's image
        // does not change. While reconnecting, a port opened by a wake-up is the watchdog's
        // to check, as it is for sends.
        if (!state.Reconnecting()) CountSend(false);
        return;
    }
    for (int i = 0; i < n; ++i) {
        ProcessByte(buffer[i]);
        if (device) device->ProcessByte(buffer[i]);
    }
    if (!device || state.Asleep()) return;
    const CBrailleDevice::PollResult poll = device->Poll(platform.Ticks());
    // A port that takes no writes but reads as empty (its far end gone) shows only here while
    // the display has no module to send the image to.
    if (poll.writeFailed && !state.Reconnecting()) CountSend(false);
    // Modules that came since the last image was sent show it now.
    if (device && poll.showImage) Refresh();
}

void DriverSession::ProcessByte(unsigned char byte)
{
    // A polled port's bytes go from Timer to the device directly; passing them on here as
    // well would parse each of them twice.
    if (!policy->ReadsInBackground()) return;
    if (device) device->ProcessByte(byte);
}

void DriverSession::CountSend(bool written)
{
    if (written)
        state.SendWent();
    else if (state.SendFailed())
        StartReconnect();
}

void DriverSession::FlushInput()
{
    unsigned char buffer[80];
    int n = device ? device->Read(buffer, sizeof buffer) : 0;
    if (n < 0) n = 0;
    if (LogMode)
        LogMessage("T:%u %u Bytes aus Ger\xE4" "t ger\xE4" "umt\n", static_cast<unsigned>(platform.Ticks()),
                   static_cast<unsigned>(n));
}

void DriverSession::ResetInput()
{
    if (device) device->ResetInput();
    ClearKeys();
}

void DriverSession::StartReconnect()
{
    // In BrlTerminate the worker is being stopped: a new one would outlive it.
    if (!state.MayOpen()) return;
    if (state.Reconnecting() && platform.WorkerActive()) return;
    state.ReconnectStarts();
    CloseDevice(true);
    ReleaseAllKeys();  // a chord still held is reported once
    ResetInput();
    if (LogMode)
        LogMessage("T:%u SendBuffer Timeout TimeoutCount > MaxTimeoutCount Schnittstelle schliessen\n",
                   static_cast<unsigned>(platform.Ticks()));
    if (!platform.WorkerActive()) platform.StartWorker([this] { RunWatchdog(); });
}

bool DriverSession::EndReconnect()
{
    state.ReconnectEnds();
    // The display has shown nothing since the port was lost: bring it up to date. Should that
    // lose the port again, this worker goes on; had it said it was done first, the reconnect
    // would start another one and wait for this one to end, holding the lock: a hung host.
    Refresh();
    if (state.Reconnecting()) return false;
    platform.WorkerDone();
    return true;
}

void DriverSession::RunWatchdog()
{
    bool ended = false;
    // A port that keeps failing is logged at its first failure and then once a minute, with
    // the attempts made since; a wrong port would otherwise fill the log for ever.
    bool failureLogged = false;
    uint32_t failureLoggedAt = 0;
    unsigned quietFailures = 0;
    auto logAttempts = [&](uint32_t now) {
        if (quietFailures && LogMode)
            LogMessage("T:%u %u weitere Versuche seit der letzten Meldung\n", static_cast<unsigned>(now), quietFailures);
        quietFailures = 0;
    };
    while (!ended && !platform.WorkerWait(0)) {
        char port[kPortTextSize];
        bool attempt;
        {
            WorkerCall call(*this);
            if (!call) break;
            LockIsHeld();
            if (device) {
                // Opened meanwhile by a wake-up, a power event or BrlInit, whose own image
                // went nowhere while the reconnect was still on.
                ended = EndReconnect();
                if (ended) break;
            }
            // The host has put the display to sleep: its wake-up opens the port.
            attempt = !device && state.WatchdogMayOpen();
            std::memcpy(port, PortText, sizeof port);
        }
        if (attempt) {
            const uint32_t started = platform.Ticks();
            const bool logged = !failureLogged || started - failureLoggedAt >= kOpenFailureReportMs;
            if (logged && LogMode) {
                LogMessage("T:%u Versuch Schnittstelle wieder zu \xF6" "ffnen\n", static_cast<unsigned>(started));
                LogMessage("CPeltoBrailleDriver::InitDevice PortInfo: %s", port);
            }
            // Opened without the lock: a port that is slow to answer must not stall the host.
            // An open that BrlTerminate did not wait for is dropped here: closed, never the
            // device.
            std::unique_ptr<SerialPort> opened = line.OpenPort(port, OpenOptions(!logged));
            const uint32_t now = platform.Ticks();
            if (!opened) {
                if (logged) {
                    if (LogMode)
                        LogMessage("T:%u Schnittstelle kann nicht ge\xF6" "ffnet werden Zeit: %u\n",
                                   static_cast<unsigned>(now), static_cast<unsigned>(now - started));
                    logAttempts(now);
                    failureLogged = true;
                    failureLoggedAt = started;
                } else {
                    ++quietFailures;
                }
            } else {
                WorkerCall call(*this);
                if (call) LockIsHeld();
                if (call && !device && state.WatchdogMayOpen()) {
                    InstallDevice(policy->CreateDevice(std::move(opened), *this, line));
                    if (LogMode)
                        LogMessage("T:%u Schnittstelle wieder ge\xF6" "ffnet Zeit: %u\n", static_cast<unsigned>(now),
                                   static_cast<unsigned>(now - started));
                    logAttempts(now);
                    FlushInput();
                    // Asked only now: the answer would have gone with the input thrown away.
                    device->BeginProtocol();
                    ended = EndReconnect();
                }
            }
            opened.reset();  // not wanted any more: asleep, opened elsewhere or stopping
            if (ended) break;
        }
        if (platform.WorkerWait(kReopenIntervalMs)) break;
    }
    if (!ended) {
        // Stopped: FreeWindow clears the flag itself. A worker BrlTerminate did not wait for
        // gets no lock: the flag may be another session's by now.
        WorkerCall call(*this);
        if (call) {
            LockIsHeld();
            state.ReconnectEnds();
        }
        platform.WorkerDone();
    }
    if (LogMode) LogMessage("T:%u Watchdogthread wird beendet\n", static_cast<unsigned>(platform.Ticks()));
}

void DriverSession::FreeWindow()
{
    // A watchdog that has ended is no thread of ours any more, though its handle is kept.
    if (LogMode)
        LogMessage("T:%u FreeWindow hThread: %lx\n", static_cast<unsigned>(platform.Ticks()), platform.WorkerHandle());
    platform.CloseWindow();
    if (platform.WorkerActive() && LogMode)
        LogMessage("T:%u Watchdogthread wird abgeschossen\n", static_cast<unsigned>(platform.Ticks()));
    platform.StopWorker();
}
