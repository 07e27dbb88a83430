#pragma once
// Console bytes go to standard output exactly as given (no translation, whether it is a
// console, a pipe or a file); debugger text goes to OutputDebugStringA.

#include "SystemOutput.h"

class Win32Output : public SystemOutput {
public:
    void ToConsole(const std::string& bytes) override;
    void ToDebugger(const std::string& text) override;
};
