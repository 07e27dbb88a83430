#pragma once
// The module protocol with the key handlers of the driver: every key event of a module
// becomes a key press or release in the driver's key table. Writing blocks to the line is
// left to the serial device that derives from it.

#include "CPeltoProDevice.h"
#include "ModuleKeyTranslator.h"

class CBrailleDriver;

class CPeltoProKeyDevice : public CPeltoProDevice {
public:
    explicit CPeltoProKeyDevice(CBrailleDriver& driver) : keys(driver) {}

    void OnSteps(uint16_t type, uint16_t, int counter, int count) override { keys.OnSteps(type, counter, count); }
    void OnKeysA(uint16_t, uint16_t, int index, int released) override { keys.OnKeysA(index, released); }
    void OnKeysB(uint16_t, uint16_t, int index, int released) override { keys.OnKeysB(index, released); }
    void OnRoutingKey(uint16_t, uint16_t, int index, int pressed) override { keys.OnRoutingKey(index, pressed); }
    void OnStatusModuleKey(uint16_t, uint16_t, int index, int released) override
    {
        keys.OnStatusModuleKey(index, released);
    }
    void OnKeys4191Low(uint16_t, uint16_t, int index, int released) override { keys.OnKeys4191Low(index, released); }
    void OnKey4191High(uint16_t, uint16_t, int, int bit7) override { keys.OnKeyHigh(bit7); }
    void OnKeys4191Word(uint16_t, uint16_t, int index, int released) override { keys.OnKeys4191Word(index, released); }
    void OnKeys4192Low(uint16_t, uint16_t, int index, int released) override { keys.OnKeys4192Low(index, released); }
    void OnKey4192High(uint16_t, uint16_t, int, int bit7) override { keys.OnKeyHigh(bit7); }
    void OnKeys4193A(uint16_t, uint16_t, int index, int released) override { keys.OnKeys4193A(index, released); }
    void OnKeys4193B(uint16_t, uint16_t, int index, int released) override { keys.OnKeys4193B(index, released); }
    void OnKeys4193C(uint16_t, uint16_t, int index, int released) override { keys.OnKeys4193C(index, released); }

private:
    ModuleKeyTranslator keys;
};
