#pragma once
// SystemOutput stand-in that keeps the console bytes and the debugger text.

#include <string>

#include "SystemOutput.h"

class CapturingOutput : public SystemOutput {
public:
    std::string Console;
    std::string Debugger;
    void ToConsole(const std::string& bytes) override { Console += bytes; }
    void ToDebugger(const std::string& text) override { Debugger += text; }
};
