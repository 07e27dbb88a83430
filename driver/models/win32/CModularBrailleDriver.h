#pragma once
// The driver of the modular displays: input is read by the host's timer and parsed by the
// module protocol; the image goes to the modules with cells; sleep and power events power
// the display down and up through its device, which stays.

#include "CPeltoBrailleDriver.h"

class CPeltoModularDevice;

class CModularBrailleDriver : public CPeltoBrailleDriver {
public:
    void Terminate() override;
    int SetupDevice(int timeoutMs) override;
    int Sleep(int goToSleep) override;
    void Timer() override;
    void ProcessByte(unsigned char) override {}  // the device parses what the timer reads
    void CloseDevice(bool keepImage = false) override;
    LRESULT OnPowerBroadcast(unsigned event) override;

protected:
    CBrailleDevice* OpenDevice(const char* portText) override;

private:
    CPeltoModularDevice* ModularDevice() const;
    void PowerDown();
    void PowerUp();
    // After the device has reopened its port: keys start afresh, and a port that did not
    // open goes to the watchdog.
    void AfterReopen();

    volatile LONG modulesChanged = 0;
};
