#pragma once
// Turns the key events of a modular display's modules into key-table indexes of the
// driver. Several groups share indexes on purpose: the same key on different modules
// does the same thing for the host.

#include <cstdint>

class CBrailleDriver;

class ModuleKeyTranslator {
public:
    explicit ModuleKeyTranslator(CBrailleDriver& driver);

    // Events with a released flag (index = bit number + 1).
    void OnKeysA(int index, int released);
    void OnKeysB(int index, int released);
    void OnStatusModuleKey(int index, int released);
    void OnKeys4191Low(int index, int released);
    void OnKeys4191Word(int index, int released);
    void OnKeys4192Low(int index, int released);
    void OnKeys4193A(int index, int released);
    void OnKeys4193B(int index, int released);
    void OnKeys4193C(int index, int released);
    // Bit 7 of the key byte of 0x4191 and 0x4192: a clear bit means pressed.
    void OnKeyHigh(int bit7);
    // Routing bitmap key (index from 0): pressed 1, released 0.
    void OnRoutingKey(int index, int pressed);
    // Every step is a key of its own, pressed and released.
    void OnSteps(uint16_t type, int counter, int count);

private:
    void Mark(int key, bool released);

    CBrailleDriver& driver;
};
