#pragma once
// What the finder says, in plain sentences that a screen reader reads well line by line:
// no tables, no columns, every line whole on its own.

#include "DisplayIdentifier.h"

#include <string>
#include <vector>

// A serial port as Windows lists it.
struct PortEntry {
    std::string name;         // COM3
    std::string friendlyName; // "USB Serial Port (COM3)", or empty
    enum class State { Free, InUse, Missing, Unusable } state = State::Free;
    std::string reason; // the system's text when it could not be opened
};

class FinderReport {
public:
    static std::string PortLine(const PortEntry& port);
    static std::vector<std::string> NoPorts();
    static std::vector<std::string> HowToListen();
    // What to press, said once before listening.
    static std::vector<std::string> Instructions(const std::vector<std::string>& ports, int seconds, bool query);
    static std::string QuerySent(const std::string& port);
    // Said while listening, once the cells are known but two drivers still fit, when a key
    // above 10 would settle it; empty otherwise.
    static std::string AskNow(const std::string& port, const Identification& identification);
    // The answer for one port; portText is what the screen reader must be given.
    static std::vector<std::string> Verdict(const std::string& port, const std::string& portText,
                                            const LineEvidence& evidence, const Identification& identification);
    static std::string DriverFile(const ModelInfo& model);

private:
    static std::string DriverList(const std::vector<const ModelInfo*>& models);
    static std::string WhatItDoes(const ModelInfo& model);
};
