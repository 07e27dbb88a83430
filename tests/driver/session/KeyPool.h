#pragma once
// The keys a session may press on a model's display, with the key-table index of each, as the
// key tables of the two protocols give them (not as the driver computes them). Each index
// occurs once, so that two keys of a chord never stand for the same key of the driver.

#include <cstdint>
#include <map>
#include <vector>

#include "DisplayKey.h"
#include "ModelTable.h"

struct ModuleLayout {
    uint16_t type;
    int dataLength;
    uint8_t keyFlags; // flag bits of every key group of the type
    int stepOffset;   // first step counter, -1 for none
    int stepCounters;
    int stepBaseIndex; // index of counter 0 counting up; +1 down; +3 per counter
    int stepIndexPerCounter;
    std::vector<uint8_t> idle; // the data block with no key down, flags byte first (0)
};

class KeyPool {
public:
    // `brailleKeyboard`: key definitions lie beside the driver, taking 0x33 keys 1 to 8.
    KeyPool(const ModelInfo& model, bool brailleKeyboard);

    const std::vector<DisplayKey>& HostKeys() const { return hostKeys; }
    const std::vector<DisplayKey>& BrailleKeys() const { return brailleKeys; }
    // Modular displays: the modules and how their data blocks look.
    const std::vector<ModuleLayout>& Modules() const { return modules; }
    const ModuleLayout* Layout(uint16_t type) const;
    uint16_t BrailleModule() const { return modules.empty() ? 0 : modules.front().type; }

    // Whether a code byte (one byte of a JFWKEYFUNC code word) can come from keys of this pool.
    bool HasCodeByte(uint8_t code) const;
    int RoutingCells() const { return routingCells; }

private:
    void AddSorn(const ModelInfo& model, bool brailleKeyboard);
    void AddModules(const ModelInfo& model);
    void AddHostKey(DisplayKey key);

    std::vector<DisplayKey> hostKeys;
    std::vector<DisplayKey> brailleKeys;
    std::vector<ModuleLayout> modules;
    std::vector<int> stepIndexes; // what the step counters press
    int routingCells = 0;
};
