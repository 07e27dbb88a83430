#pragma once
// Where the tool's messages leave the program: the console (standard output, raw bytes)
// and the system debugger output.

#include <string>

class SystemOutput {
public:
    virtual ~SystemOutput() = default;
    virtual void ToConsole(const std::string& bytes) = 0;
    virtual void ToDebugger(const std::string& text) = 0;
};
