/*
 * Runs a modular display from the host's timer and its sleep and power events. OpenDevice builds a
 * device that raises modulesChanged when modules come or go, and Timer takes that flag and
 * refreshes the image. Sleep and power changes go to the same device object, which closes and
 * reopens its port. AfterReopen then clears the keys and starts reconnecting if a port that should
 * be open is not.
 */
#include "CModularBrailleDriver.h"

#include "CPeltoModularDevice.h"
#include "DriverLog.h"
#include "ModelTable.h"
#include "ModuleTypes.h"

namespace {
constexpr unsigned kQuerySuspend = 0;        // PBT_APMQUERYSUSPEND
constexpr unsigned kQuerySuspendFailed = 2;  // PBT_APMQUERYSUSPENDFAILED
constexpr unsigned kSuspend = 4;             // PBT_APMSUSPEND
constexpr unsigned kResumeCritical = 6;      // PBT_APMRESUMECRITICAL
constexpr unsigned kResumeSuspend = 7;       // PBT_APMRESUMESUSPEND
}

// The cast holds because OpenDevice creates this type. A null device stays null, so callers test
// device first.
CPeltoModularDevice* CModularBrailleDriver::ModularDevice() const { return static_cast<CPeltoModularDevice*>(device); }

CBrailleDevice* CModularBrailleDriver::OpenDevice(const char* portText)
{
    // The device keeps a reference to modulesChanged, so it must not outlive this driver.
    CPeltoModularDevice* opened = new CPeltoModularDevice(*this, modulesChanged);
    // The protocol starts only on an opened port. If opening fails the device is deleted, so the
    // caller gets a started device or null.
    if (opened->Init(portText)) {
        opened->InitProtocol();
        return opened;
    }
    delete opened;
    return nullptr;
}

void CModularBrailleDriver::Terminate()
{
    if (LogMode) LogMessage("BrlTerminate Entry");
    CPeltoBrailleDriver::Terminate();
}

int CModularBrailleDriver::SetupDevice(int)
{
    TextCellCount = ThisModel().textCells;
    StatusCellCount = ThisModel().statusCells;
    return 1;
}

void CModularBrailleDriver::CloseDevice(bool keepImage)
{
    if (!device) return;
    if (LogMode) LogMessage("CPeltoBrailleDriver::CloseDevice running");
    CloseDeviceSteps(keepImage);
}

void CModularBrailleDriver::Timer()
{
    // The base timer goes first, so a module that its input brings in is shown in the same tick.
    // While asleep or without a device the exchange below is not reached, and the flag stays set
    // for a later tick.
    CPeltoBrailleDriver::Timer();
    // Modules that came since the last image was sent show it now.
    if (device && !sleeping && InterlockedExchange(&modulesChanged, 0)) Refresh();
}

int CModularBrailleDriver::Sleep(int goToSleep)
{
    // A repeated request changes nothing. Without a device the request is not remembered either.
    if (goToSleep == sleeping || !device) return 1;
    sleeping = goToSleep;
    if (goToSleep != 0) {
        if (LogMode) LogMessage("CPeltoBrailleDriver::Sleep GotoSleep");
        // Clear has to come before the device is put to sleep, since that closes the port.
        Clear();
        if (device) ModularDevice()->PpDeviceSleep(1, PortText);
    } else {
        if (LogMode) LogMessage("CPeltoBrailleDriver::Sleep Wakeup");
        ModularDevice()->PpDeviceSleep(0, PortText);
        AfterReopen();
        Refresh();
    }
    return 1;
}

void CModularBrailleDriver::AfterReopen()
{
    if (!device) return;
    // The modules are new to the device, and their keys were let go unseen.
    ClearKeys();
    CPeltoModularDevice* modular = ModularDevice();
    // IsAwake keeps a port that is closed on purpose out of the reconnect: after a power-up while
    // the display still sleeps, the port stays shut and no reconnect starts.
    if (modular->IsAwake() && !modular->IsOpen() && !reconnecting) StartReconnect();
}

void CModularBrailleDriver::PowerDown()
{
    if (device) ModularDevice()->PpDeviceSetPowerState(1, PortText);
}

void CModularBrailleDriver::PowerUp()
{
    if (!device) return;
    ModularDevice()->PpDeviceSetPowerState(0, PortText);
    AfterReopen();
}

LRESULT CModularBrailleDriver::OnPowerBroadcast(unsigned event)
{
    HostCall call;
    // powerState is 0 while running, 1 after a suspend query and 2 after the suspend itself.
    // Normal course: the query powers down (0 to 1), the suspend finds 1 and only records 2, the
    // resume powers up and returns to 0.
    switch (event) {
    case kQuerySuspend:
        if (LogMode) LogMessage("PWR: PBT_APMQUERYSUSPEND");
        if (powerState == 0) {
            if (LogMode) LogMessage("PWR: PBT_APMQUERYSUSPEND -> Sleep");
            PowerDown();
        }
        InterlockedExchange(&powerState, 1);
        return TRUE;
    case kSuspend:
        if (LogMode) LogMessage("PWR: PBT_APMSUSPEND");
        if (powerState == 0) {
            if (LogMode) LogMessage("PWR: PBT_APMSUSPEND -> Sleep");
            PowerDown();
        }
        InterlockedExchange(&powerState, 2);
        return 0;
    case kQuerySuspendFailed:
        if (LogMode) LogMessage("PWR: PBT_APMQUERYSUSPENDFAILED");
        // The suspend was called off, so what the query powered down comes back up. At 0 there is
        // nothing to undo.
        if (powerState != 0) {
            if (LogMode) LogMessage("PWR: PBT_APMQUERYSUSPENDFAILED -> Wakeup");
            PowerUp();
        }
        InterlockedExchange(&powerState, 0);
        return 0;
    case kResumeSuspend:
        if (LogMode) LogMessage("PWR: PBT_APMRESUMESUSPEND");
        if (powerState != 0) {
            if (LogMode) LogMessage("PWR: PBT_APMRESUMESUSPEND -> Wakeup");
            ::Sleep(200);
            PowerUp();
        }
        InterlockedExchange(&powerState, 0);
        return 0;
    case kResumeCritical:
        if (LogMode) LogMessage("PWR: PBT_APMRESUMECRITICAL");
        // A critical resume can arrive without a suspend event before it. The device ignores a
        // power state it already has, so from 0 a power-up alone would not reopen the port;
        // powering down first makes it a real change.
        if (powerState == 0) {
            if (LogMode) LogMessage("PWR: PBT_APMRESUMECRITICAL -> Sleep");
            PowerDown();
        }
        if (LogMode) LogMessage("PWR: PBT_APMRESUMECRITICAL -> Wakeup");
        PowerUp();
        InterlockedExchange(&powerState, 0);
        return 0;
    default:
        return 0;
    }
}
