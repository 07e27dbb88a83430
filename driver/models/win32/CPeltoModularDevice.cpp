/*
 * Keeps the modular display's port in step with two independent states, sleep and power. The first
 * state to go on removes the modules and closes the port; the last to go off opens it and starts
 * the protocol again. It also counts failed block writes and tells the driver through a shared
 * flag that modules changed.
 */
#include "CPeltoModularDevice.h"

#include "DriverLog.h"

CPeltoModularDevice::CPeltoModularDevice(CBrailleDriver& driver, volatile LONG& modulesChanged)
    : CPeltoProKeyDevice(driver), modulesChanged(modulesChanged)
{
}

// Done here because virtual calls made from a base class destructor would no longer reach this
// class's overrides.
CPeltoModularDevice::~CPeltoModularDevice() { RemoveAllModules(); }

int CPeltoModularDevice::WriteBlock(const unsigned char* bytes, int length)
{
    if (Write(bytes, length)) return 1;
    ++writeFailures;
    return 0;
}

// Reading the count also resets it, so each failure is reported once: after two failed blocks this
// returns 2, then 0.
int CPeltoModularDevice::TakeWriteFailures()
{
    int failures = writeFailures;
    writeFailures = 0;
    return failures;
}

void CPeltoModularDevice::OnModulesChanged() { InterlockedExchange(&modulesChanged, 1); }

void CPeltoModularDevice::PowerDown(const char* line)
{
    if (LogMode) LogMessage("%s", line);
    RemoveAllModules();
    Close();
}

void CPeltoModularDevice::PowerUp(const char* line, const char* portText)
{
    if (LogMode) LogMessage("%s", line);
    // The result is not passed on; the driver asks IsOpen afterwards and starts a reconnect if
    // needed.
    Init(portText);
    if (LogMode) LogMessage("Init PP Device (Query Status)");
    InitProtocol();
}

int CPeltoModularDevice::PpDeviceSetPowerState(int state, const char* portText)
{
    if (LogMode) LogMessage("CPeltoSerialDevice::PpDeviceSetPowerState %u", static_cast<unsigned>(state));
    if (state == powerState) return 1;
    powerState = state;
    // The new state is recorded even while asleep, but the port is left alone. Example: sleep on
    // closes it, power-down and sleep off are only recorded, and power-up reopens it.
    if (sleepState != 0) return 1;
    if (state == 1)
        PowerDown("CPeltoSerialDevice::PpDeviceSetPowerState : terminating Device");
    else if (state == 0)
        PowerUp("CPeltoSerialDevice::PpDeviceSetPowerState  : initializing device", portText);
    return 1;
}

int CPeltoModularDevice::PpDeviceSleep(int state, const char* portText)
{
    if (state == sleepState) return 1;
    sleepState = state;
    if (powerState != 0) return 1;
    if (state == 1)
        PowerDown("CPeltoSerialDevice::PpDeviceSleep : terminating Device");
    else if (state == 0)
        PowerUp("CPeltoSerialDevice::PpDeviceSleep : initializing device", portText);
    return 1;
}
