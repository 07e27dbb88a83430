#pragma once
// Turns the parser's per-key events into key-table indexes of the driver: keys are marked
// pressed and released there, and the driver reports chords to the host. Braille input
// keys are offered to the braille keyboard first. The device's handler overrides forward
// here one to one.

#include <cstdint>

#include "ModelTable.h"

class CBrailleDriver;
class CBralInputKeys;

class SornKeyTranslator {
public:
    // keyboard: null for models without a braille keyboard.
    SornKeyTranslator(CBrailleDriver& driver, CBralInputKeys* keyboard, InputKeyRange inputKeys);

    // Bit-field keys (index from 1): flag 0 pressed, any other value released.
    void OnKey24(int16_t index, uint16_t flag);
    void OnKey28(int16_t index, uint16_t flag);
    void OnKey34(int16_t index, uint16_t flag);
    void OnKey2B(int16_t index, uint16_t flag);
    // Routing bitmap key (index from 0): pressed 1, anything else released.
    void OnKey22(int16_t index, unsigned char pressed);
    // Single routing key: b presses cell b; 0 releases every routing key.
    void OnMessage27(unsigned char b);

    struct KeyTable {
        const unsigned char* entries;  // key-table index per message key index
        int size;
    };

private:
    void Translate(const KeyTable& table, int16_t index, uint16_t flag);
    void Mark(unsigned char key, bool released);

    CBrailleDriver& driver;
    CBralInputKeys* keyboard;
    KeyTable inputKeyTable;  // of 0x2B and 0x33, by the model's input key range
};
