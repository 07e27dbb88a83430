#pragma once
// The modules a modular display is built from: their cells, the length of their data block
// and where each group of that block lies. One row per module type.

#include <cstdint>

class CPeltoProDevice;

enum class ModuleGroupKind { Steps, KeyByte, KeyWord, Routing, Values };

// Which event of the device a group's changes go to.
enum class ModuleEvent {
    None,
    Steps,
    KeysA,
    KeysB,
    Routing,
    StatusModuleKey,
    Keys4191Low,
    Keys4191Word,
    Keys4192Low,
    Keys4193A,
    Keys4193B,
    Keys4193C,
    Values4192,
    Values4193,
};

struct ModuleGroup {
    ModuleGroupKind kind;
    int offset;       // within the data block
    int size;         // bytes (counters, bitmap bytes, value bytes; 1 for a key byte, 2 for the word)
    int flagBit;      // the bit of the flags byte that says the block carries the group
    ModuleEvent event;
    bool highBitApart; // bit 7 of a key byte goes to its own event first (0x4191, 0x4192)
};

struct ModuleType {
    static constexpr int kMaxGroups = 4;

    uint16_t type;
    int cells;            // 0: the module shows nothing
    int dataLength;       // exact length of its data block
    int requiredFlagBit;  // -1, or a flag bit without which a block is ignored
    int groupCount;
    ModuleGroup groups[kMaxGroups];  // in the order of the data block

    // The row of a type, or null for a type the driver does not know.
    static const ModuleType* Find(uint16_t type);
};

namespace ModuleTypeIds {
constexpr uint16_t kBraille80 = 0x4180;
constexpr uint16_t kBraille64 = 0x4181;
constexpr uint16_t kStatus4 = 0x4190;
constexpr uint16_t kCells12 = 0x4191;
constexpr uint16_t kKeys4192 = 0x4192;
constexpr uint16_t kKeys4193 = 0x4193;
}
