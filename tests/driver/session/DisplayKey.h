#pragma once
// A key of the simulated display as a session presses it, and what the host is to receive for
// it: the key-table index that the displays' key tables give it, or for a braille keyboard key
// the braille key it types with.

#include <cstdint>
#include <string>

struct DisplayKey {
    enum class Kind {
        SornField,   // key `number` (1-based) of a key bit-field message
        SornRouting, // routing key of cell `number`, bitmap 0x22
        Braille,     // key `number` of message 0x33 mapped to braille key B<number>
        ModuleBit,   // bit `bit` of byte `offset` of a module's data block
    };
    Kind kind = Kind::SornField;
    uint8_t message = 0;           // SornField, Braille
    int number = 0;                // key, cell or braille key number
    uint16_t module = 0;           // ModuleBit: the module type
    int offset = 0;                // ModuleBit: byte of the data block
    int bit = 0;                   // ModuleBit: 0 to 7
    bool pressedWhenClear = false; // ModuleBit
    int index = 0;                 // key-table index the host gets; 0 for braille keys
    std::string name;              // for traces: "24/1", "route 5", "B3", "4181 B2"
};
