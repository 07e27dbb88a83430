#include "CPeltoBrailleDriver.h"

#include <cstring>

#include "CDeviceFactory.h"
#include "CDriverLock.h"
#include "CDriverWindow.h"
#include "CModularBrailleDriver.h"
#include "CPeltoSerialDevice.h"
#include "DriverLog.h"
#include "ModelTable.h"

HMODULE CPeltoBrailleDriver::dllModule = nullptr;

namespace {
// The one driver object of the DLL, constructed when the host loads it, of the class the
// model's generation needs.
CPeltoBrailleDriver& CreateDriver()
{
    if (ThisModel().generation == Generation::Modular) {
        static CModularBrailleDriver modular;
        return modular;
    }
    static CPeltoBrailleDriver driver;
    return driver;
}
CPeltoBrailleDriver& theDriver = CreateDriver();

constexpr unsigned kQuerySuspend = 0;        // PBT_APMQUERYSUSPEND
constexpr unsigned kQuerySuspendFailed = 2;  // PBT_APMQUERYSUSPENDFAILED
constexpr unsigned kSuspend = 4;             // PBT_APMSUSPEND
constexpr unsigned kResumeCritical = 6;      // PBT_APMRESUMECRITICAL
constexpr unsigned kResumeSuspend = 7;       // PBT_APMRESUMESUSPEND
constexpr DWORD kReopenIntervalMs = 1000;

// The driver lock as the watchdog takes it: given up when a stop is requested meanwhile,
// because the thread that stops the watchdog may hold the lock itself (a BrlTerminate from
// within the host's key callback).
class WatchdogLock {
public:
    explicit WatchdogLock(const CWatchdog& watchdog)
    {
        while (!(held = CDriverLock::Instance().TryEnter()))
            if (watchdog.StopRequested(5)) break;
    }
    ~WatchdogLock()
    {
        if (held) CDriverLock::Instance().Leave();
    }
    WatchdogLock(const WatchdogLock&) = delete;
    WatchdogLock& operator=(const WatchdogLock&) = delete;
    explicit operator bool() const { return held; }

private:
    bool held = false;
};
}

CPeltoBrailleDriver::CPeltoBrailleDriver() = default;
CPeltoBrailleDriver::~CPeltoBrailleDriver() = default;

CPeltoBrailleDriver& CPeltoBrailleDriver::TheDriver() { return theDriver; }

GenerationTraits CPeltoBrailleDriver::Traits() { return TraitsOf(ThisModel().generation); }

CPeltoBrailleDriver::HostCall::HostCall()
{
    CDriverLock::Instance().Enter();
    ++theDriver.hostCallDepth;
}

CPeltoBrailleDriver::HostCall::~HostCall()
{
    // A host call inside another (a message dispatched while the driver waits) leaves the
    // keys to the outer one, which gives up the lock for good.
    if (--theDriver.hostCallDepth > 0) {
        CDriverLock::Instance().Leave();
        return;
    }
    std::vector<PendingDelivery> keys;
    keys.swap(theDriver.pendingKeys);
    JFWKEYFUNC keyFunc = theDriver.KeyFunc;
    CDriverLock::Instance().Leave();
    // A low-level keyboard hook of the host may run on a thread that calls the driver: no
    // input is injected while the lock is held.
    for (auto& key : keys) {
        if (!key.input.empty())
            SendInput(static_cast<UINT>(key.input.size()), key.input.data(), sizeof(INPUT));
        else if (keyFunc)
            keyFunc(key.code, key.routing);
    }
}

void CPeltoBrailleDriver::CallKeyFunc(uint32_t code, uint32_t routing)
{
    PendingDelivery key;
    key.code = code;
    key.routing = routing;
    pendingKeys.push_back(std::move(key));
}

void CPeltoBrailleDriver::QueueInput(std::vector<INPUT>&& input)
{
    if (input.empty()) return;
    if (hostCallDepth == 0) {  // not within a host call: nobody would deliver it later
        SendInput(static_cast<UINT>(input.size()), input.data(), sizeof(INPUT));
        return;
    }
    PendingDelivery keys;
    keys.input = std::move(input);
    pendingKeys.push_back(std::move(keys));
}

int CPeltoBrailleDriver::Init(const char* portText, JFWKEYFUNC keyFunc)
{
    if (LogMode) LogMessage("CPeltoBrailleDriver::Init PortInfo: %s", portText ? portText : "");
    CDriverWindow::Create();
    KeyFunc = keyFunc;
    userThreadId = GetCurrentThreadId();
    StorePortText(portText);
    inSession = true;
    sleeping = 0;  // a new start is awake, whatever the last run was told
    int opened = InitDevice(PortText);
    SetupDevice(2000);
    if (!opened) StartReconnect();  // no display yet: the watchdog keeps trying
    return 1;
}

int CPeltoBrailleDriver::InitDevice(const char* portText)
{
    if (LogMode) LogMessage("CPeltoBrailleDriver::InitDevice PortInfo: %s", portText ? portText : "");
    if (device || !portText) return 0;
    CBrailleDevice* opened = OpenDevice(portText);
    if (!opened) return 0;
    InstallDevice(opened);
    return 1;
}

CBrailleDevice* CPeltoBrailleDriver::OpenDevice(const char* portText)
{
    CBrailleDevice* opened = CDeviceFactory::Create(*this, ThisModel());
    if (opened && opened->Init(portText)) return opened;
    delete opened;
    return nullptr;
}

void CPeltoBrailleDriver::InstallDevice(CBrailleDevice* opened)
{
    device = opened;
    InterlockedExchange(&timeoutCount, 0);
    InterlockedExchange(&powerState, 0);
    // Keys held when the old port closed were let go unseen: the new device's parser
    // starts afresh, so must the key table, or they would stick to every later chord.
    ClearKeys();
    if (ThisModel().brailleKeyboard)
        static_cast<CPeltoSerialDevice*>(opened)->LoadDefinitions(dllModule, userThreadId);
}

int CPeltoBrailleDriver::SetupDevice(int)
{
    TextCellCount = ThisModel().textCells;
    StatusCellCount = ThisModel().statusCells;
    if (device && Traits().sendsStartupCommands) device->SendStartupCommands();
    return 1;
}

void CPeltoBrailleDriver::Terminate()
{
    {
        // From here no failed send may start a watchdog behind FreeWindow's back.
        HostCall call;
        terminating = true;
    }
    // The watchdog may be waiting for the lock: stop it before taking the lock.
    FreeWindow();
    HostCall call;
    CloseDevice();
    // A port lost or a display asleep keeps the host's cells; the next run starts blank, so
    // that the same cells are shown again.
    std::memset(cellImage, 0, sizeof cellImage);
    std::memset(shownImage, 0, sizeof shownImage);
    // Nothing of this run reaches the next: a chord still held was let go unseen, and a
    // display put to sleep is awake for the next BrlInit.
    ClearKeys();
    sleeping = 0;
    inSession = false;
    terminating = false;
}

void CPeltoBrailleDriver::CloseDevice(bool keepImage) { CloseDeviceSteps(keepImage); }

int CPeltoBrailleDriver::Refresh()
{
    if (!device) return 1;
    // While reconnecting, frames go nowhere and count as sent.
    if (reconnecting) return 1;
    int written = device->SendBuffer(cellImage, TextCellCount, StatusCellCount);
    CountSend(written != 0);
    return written;
}

int CPeltoBrailleDriver::RefreshStatus() { return 1; }

int CPeltoBrailleDriver::Sleep(int goToSleep)
{
    // Outside a session a wake-up would open a port and start a watchdog that nothing
    // stops before the host unloads the DLL.
    if (!inSession) return 1;
    bool waking = goToSleep == 0 && sleeping != 0;
    int result = CBrailleDriver::Sleep(goToSleep);
    // A wake-up whose reopen fails would leave the display dark for good.
    if (waking && !device && !reconnecting) StartReconnect();
    return result;
}

void CPeltoBrailleDriver::ProcessByte(unsigned char byte)
{
    // A polled port's bytes go from Timer to the device directly; passing them on here as
    // well would parse each of them twice.
    if (!Traits().readerThread) return;
    if (device) device->ProcessByte(byte);
}

void CPeltoBrailleDriver::CountSend(bool written)
{
    if (!Traits().countsSendFailures) return;
    if (written) {
        InterlockedExchange(&timeoutCount, 0);
    } else if (InterlockedIncrement(&timeoutCount) > kMaxTimeoutCount && !terminating) {
        StartReconnect();
    }
}

void CPeltoBrailleDriver::FlushInput()
{
    unsigned char buffer[80];
    int n = device ? device->Read(buffer, sizeof buffer, 0) : 0;
    if (LogMode) LogMessage("T:%u %u Bytes aus Ger\xE4" "t ger\xE4" "umt\n", static_cast<unsigned>(GetTickCount()), static_cast<unsigned>(n));
}

void CPeltoBrailleDriver::ResetInput()
{
    if (device) device->ResetInput();
    ClearKeys();
}

void CPeltoBrailleDriver::StartReconnect()
{
    if (reconnecting && watchdog.Exists()) return;
    InterlockedExchange(&reconnecting, 1);
    CloseDevice(true);
    ReleaseAllKeys();  // a chord still held is reported once
    ResetInput();
    if (LogMode)
        LogMessage("T:%u SendBuffer Timeout TimeoutCount > MaxTimeoutCount Schnittstelle schliessen\n",
                   static_cast<unsigned>(GetTickCount()));
    if (!watchdog.Exists()) watchdog.Start(WatchdogThread);
}

void CPeltoBrailleDriver::EndReconnect()
{
    InterlockedExchange(&reconnecting, 0);
    watchdog.MarkDone();
    // The display has shown nothing since the port was lost: bring it up to date.
    Refresh();
}

void CPeltoBrailleDriver::WatchdogThread()
{
    CPeltoBrailleDriver& driver = theDriver;
    bool ended = false;
    while (!ended && !driver.watchdog.StopRequested(0)) {
        char port[kPortTextSize];
        bool asleep;
        {
            WatchdogLock lock(driver.watchdog);
            if (!lock) break;
            if (driver.device) {
                // Opened meanwhile by a wake-up, a power event or BrlInit, whose own image
                // went nowhere while the reconnect was still on.
                driver.EndReconnect();
                ended = true;
                break;
            }
            // The host has put the display to sleep: its wake-up opens the port.
            asleep = driver.sleeping != 0;
            std::memcpy(port, driver.PortText, sizeof port);
        }
        if (!asleep) {
            DWORD started = GetTickCount();
            if (LogMode) {
                LogMessage("T:%u Versuch Schnittstelle wieder zu \xF6" "ffnen\n", static_cast<unsigned>(started));
                LogMessage("CPeltoBrailleDriver::InitDevice PortInfo: %s", port);
            }
            // Opened without the lock: a port that is slow to answer must not stall the host.
            CBrailleDevice* opened = driver.OpenDevice(port);
            DWORD now = GetTickCount();
            if (!opened && LogMode)
                LogMessage("T:%u Schnittstelle kann nicht ge\xF6" "ffnet werden Zeit: %u\n", static_cast<unsigned>(now),
                           static_cast<unsigned>(now - started));
            if (opened) {
                WatchdogLock lock(driver.watchdog);
                if (lock && !driver.device && !driver.sleeping) {
                    driver.InstallDevice(opened);
                    opened = nullptr;
                    if (LogMode)
                        LogMessage("T:%u Schnittstelle wieder ge\xF6" "ffnet Zeit: %u\n", static_cast<unsigned>(now),
                                   static_cast<unsigned>(now - started));
                    driver.FlushInput();
                    driver.EndReconnect();
                    ended = true;
                }
            }
            delete opened;  // not wanted any more: asleep, opened elsewhere or stopping
            if (ended) break;
        }
        if (driver.watchdog.StopRequested(kReopenIntervalMs)) break;
    }
    if (!ended) {
        WatchdogLock lock(driver.watchdog);  // stopped: FreeWindow clears the flag itself
        InterlockedExchange(&driver.reconnecting, 0);
        driver.watchdog.MarkDone();
    }
    if (LogMode) LogMessage("T:%u Watchdogthread wird beendet\n", static_cast<unsigned>(GetTickCount()));
}

void CPeltoBrailleDriver::FreeWindow()
{
    // A watchdog that has ended is no thread of ours any more, though its handle is kept.
    if (LogMode)
        LogMessage("T:%u FreeWindow hThread: %lx\n", static_cast<unsigned>(GetTickCount()),
                   static_cast<unsigned long>(
                       watchdog.Exists() ? reinterpret_cast<uintptr_t>(watchdog.ThreadHandle()) : 0));
    CDriverWindow::Destroy();
    if (watchdog.ThreadHandle()) {
        if (watchdog.Exists() && LogMode)
            LogMessage("T:%u Watchdogthread wird abgeschossen\n", static_cast<unsigned>(GetTickCount()));
        watchdog.Stop();
        InterlockedExchange(&reconnecting, 0);
    }
}

LRESULT CPeltoBrailleDriver::OnPowerBroadcast(unsigned event)
{
    HostCall call;
    // A reopen after a power event that fails hands the port to the watchdog, and one that
    // succeeds shows the current image at once.
    auto reopen = [this] {
        if (sleeping) return;  // the host's wake-up opens the port
        if (InitDevice(PortText)) {
            Refresh();
        } else if (!reconnecting) {
            StartReconnect();
        }
    };
    switch (event) {
    case kQuerySuspend:
        if (powerState == 0) CloseDevice(true);
        InterlockedExchange(&powerState, 1);
        return TRUE;
    case kSuspend:
        if (powerState == 0) CloseDevice(true);
        InterlockedExchange(&powerState, 2);
        return 0;
    case kQuerySuspendFailed:
        if (powerState != 0) reopen();
        InterlockedExchange(&powerState, 0);
        return 0;
    case kResumeSuspend:
        if (powerState != 0) {
            ::Sleep(200);
            reopen();
        }
        InterlockedExchange(&powerState, 0);
        return 0;
    case kResumeCritical:
        if (powerState == 0) CloseDevice(true);
        reopen();
        InterlockedExchange(&powerState, 0);
        return 0;
    default:
        return 0;
    }
}

void CPeltoBrailleDriver::OnPortData(ReadBuffer* buffer)
{
    if (!buffer || !CJfwDrvReaderThread::Claim(buffer)) return;
    {
        HostCall call;
        uint32_t count = buffer->count <= sizeof buffer->data ? buffer->count : sizeof buffer->data;
        for (uint32_t i = 0; i < count; ++i) ProcessByte(buffer->data[i]);
    }
    delete buffer;
}
