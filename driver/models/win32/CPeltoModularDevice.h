#pragma once
// The modular display on its serial line: the module protocol with the driver's key
// handlers, and the display's sleep and power states. Sleep and power-down close the port
// and forget the modules but keep this object; the port is open only while both are off.

#include "CPeltoProKeyDevice.h"
#include "CSyncSerialPort.h"

class CBrailleDriver;

class CPeltoModularDevice : public CSyncSerialPort, public CPeltoProKeyDevice {
public:
    // modulesChanged: set whenever a module comes or goes, for the driver to show its image.
    CPeltoModularDevice(CBrailleDriver& driver, volatile LONG& modulesChanged);
    ~CPeltoModularDevice() override;

    void ProcessByte(unsigned char byte) override { ParseBlockByte(byte); }
    int WriteBlock(const unsigned char* bytes, int length) override;
    void OnModulesChanged() override;

    int PpDeviceSetPowerState(int state, const char* portText);
    int PpDeviceSleep(int state, const char* portText);
    // Whether the port should be open: neither asleep nor powered down.
    bool IsAwake() const { return sleepState == 0 && powerState == 0; }
    // Failed block writes since the last call.
    int TakeWriteFailures();

private:
    void PowerDown(const char* line);
    void PowerUp(const char* line, const char* portText);

    volatile LONG& modulesChanged;
    int sleepState = 0;
    int powerState = 0;
    int writeFailures = 0;
};
