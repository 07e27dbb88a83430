#pragma once
// The modular display on its serial line: the module protocol with the driver's key
// handlers, and the display's sleep and power states. Sleep and power-down close the port
// and forget the modules but keep this object; the port is open only while both are off.

#include "CPeltoProKeyDevice.h"
#include "CBrailleSerialDevice.h"

class CBrailleDriver;

class CPeltoModularDevice : public CBrailleSerialDevice, public CPeltoProKeyDevice {
public:
    // modulesChanged: set whenever a module comes or goes, for the driver to show its image.
    CPeltoModularDevice(CBrailleDriver& driver, volatile LONG& modulesChanged);
    ~CPeltoModularDevice() override;

    void ProcessByte(unsigned char byte) override { ParseBlockByte(byte); }
    // The image goes to the modules with cells: text cells to the braille module, status
    // cells to the status module. Without such a module yet, the modules are asked for
    // again. 1 when every block since the last call was written, 0 otherwise.
    int SendBuffer(const unsigned char* image, unsigned textCount, unsigned statusCount) override;
    int WriteBlock(const unsigned char* bytes, int length) override;
    void OnModulesChanged() override;

    int PpDeviceSetPowerState(int state, const char* portText);
    int PpDeviceSleep(int state, const char* portText);
    // Whether the port should be open: neither asleep nor powered down.
    bool IsAwake() const { return sleepState == 0 && powerState == 0; }

protected:
    void ReportSetupError(const char* call) override;

private:
    void PowerDown(const char* line);
    void PowerUp(const char* line, const char* portText);

    volatile LONG& modulesChanged;
    int sleepState = 0;
    int powerState = 0;
    int writeFailures = 0;
};
