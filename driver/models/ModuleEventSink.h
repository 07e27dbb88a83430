#pragma once
// What a module reports to the device that holds it: the events of its key and value groups,
// and the blocks that show its cells. The module sees no more of the device than this.

#include <cstdint>

#include "ModuleTypes.h"

class ModuleEventSink {
public:
    // Index and value as the device's module events take them.
    virtual void OnKeyEvent(ModuleEvent event, uint16_t type, uint16_t serial, int index, int released) = 0;
    virtual void OnKeyHighEvent(ModuleEvent event, uint16_t type, uint16_t serial, int index, int bit7) = 0;
    virtual void OnValueEvent(ModuleEvent event, uint16_t type, uint16_t serial, int index, int value) = 0;
    virtual void OnSteps(uint16_t type, uint16_t serial, int index, int steps) = 0;
    virtual void OnRoutingKey(uint16_t type, uint16_t serial, int index, int pressed) = 0;
    virtual void SendBlock(const unsigned char* bytes, int length, int keepLeadingEscape) = 0;

protected:
    ~ModuleEventSink() = default;
};
