#pragma once
// What a generation of the model table does differently, chosen once from the model's row:
// how the port is read (a reader thread, or the host's timer), the start-up commands, the
// device it creates (which decides what a refresh sends and whether sleep and power-downs keep
// the device), and the log lines of its own. Failed sends and reads count towards the
// reconnect in every generation.

#include <memory>

#include "ModelTable.h"
#include "SerialPort.h"

class CBrailleDevice;
class CBrailleDriver;

class GenerationPolicy {
public:
    // The policy of the row's generation.
    static std::unique_ptr<GenerationPolicy> For(const ModelInfo& model);

    virtual ~GenerationPolicy() = default;
    GenerationPolicy(const GenerationPolicy&) = delete;
    GenerationPolicy& operator=(const GenerationPolicy&) = delete;

    const ModelInfo& Model() const { return model; }
    // For the log: "reader-thread", "polling" or "modular".
    virtual const char* Name() const = 0;
    virtual PortOptions Port() const = 0;
    // Input comes from a reader thread through the hidden window; otherwise BrlTimer reads it.
    virtual bool ReadsInBackground() const = 0;
    virtual bool SendsStartupCommands() const = 0;
    // The modular drivers' own lines: "BrlTerminate Entry", "CPeltoBrailleDriver::CloseDevice
    // running", the "PWR:" lines, and "CPeltoBrailleDriver::Sleep" for the sleep lines.
    virtual bool LogsModularLines() const = 0;

    // The device for a port that has just opened. driver: whose key
    // table its keys go to; opener: for a device that reopens its port itself.
    virtual std::unique_ptr<CBrailleDevice> CreateDevice(std::unique_ptr<SerialPort> port, CBrailleDriver& driver,
                                                         PortOpener& opener) const = 0;

protected:
    explicit GenerationPolicy(const ModelInfo& model) : model(model) {}

private:
    const ModelInfo& model;
};
