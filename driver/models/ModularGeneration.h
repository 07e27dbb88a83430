#pragma once
// The modular displays: a polled port speaking the module protocol; sleep and power-downs
// close the port but keep the device, which finds its modules again when it reopens.

#include "GenerationPolicy.h"

class ModularGeneration : public GenerationPolicy {
public:
    explicit ModularGeneration(const ModelInfo& model) : GenerationPolicy(model) {}

    const char* Name() const override { return "modular"; }
    PortOptions Port() const override;
    bool ReadsInBackground() const override { return false; }
    bool SendsStartupCommands() const override { return false; }
    bool LogsModularLines() const override { return true; }
    std::unique_ptr<CBrailleDevice> CreateDevice(std::unique_ptr<SerialPort> port, CBrailleDriver& driver,
                                                 PortOpener& opener) const override;
};
