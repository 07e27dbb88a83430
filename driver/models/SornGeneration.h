#pragma once
// The generations of the Sorn protocol: the port read by a reader thread, or polled by the
// host's timer.

#include "GenerationPolicy.h"

class SornGeneration : public GenerationPolicy {
public:
    SornGeneration(const ModelInfo& model, PortMode mode) : GenerationPolicy(model), mode(mode) {}

    const char* Name() const override { return mode == PortMode::ReaderThread ? "reader-thread" : "polling"; }
    PortOptions Port() const override;
    bool ReadsInBackground() const override { return mode == PortMode::ReaderThread; }
    bool SendsStartupCommands() const override { return true; }
    bool LogsModularLines() const override { return false; }
    std::unique_ptr<CBrailleDevice> CreateDevice(std::unique_ptr<SerialPort> port, CBrailleDriver& driver,
                                                 PortOpener& opener) const override;

private:
    PortMode mode;
};
