#pragma once
// What modules the display has not announced yet said in their data blocks, kept as the
// state of their keys until the module arrives: a module whose announcement was lost (a line
// glitch as the port opened, the query not yet answered) would otherwise start with every key
// up, and a key held meanwhile would be missing from its chord. Only the state is kept: a key
// pressed and let go before the module was known is not played late, when the user may
// already have pressed it again.

#include <cstdint>

#include "CPeltoProModule.h"
#include "ModuleTypes.h"

class UnannouncedModuleData {
public:
    static constexpr int kCapacity = 16; // modules; more are not kept

    // A data block (after type and serial number) of a module not in the table.
    void Keep(const ModuleType& row, uint16_t serial, const unsigned char* data, int length);
    // The module has arrived: the state its blocks left goes to it as one block, then is forgotten.
    void HandOver(CPeltoProModule& module);
    void Forget(uint16_t type, uint16_t serial);
    void Clear() { count = 0; }

private:
    struct Entry {
        uint16_t type;
        uint16_t serial;
        int length;
        unsigned char block[CPeltoProModule::kMaxDataLength]; // flags byte: the groups seen so far
    };
    // The entry of a module, moved out of the list (false when there is none).
    bool Take(uint16_t type, uint16_t serial, Entry* taken);

    Entry entries[kCapacity] = {};
    int count = 0;
};
