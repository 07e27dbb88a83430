#pragma once
// Result lines on standard output: each line written whole and at once, since tests read
// them through a pipe while the key callback may print from another thread.

#include <windows.h>

#include <string>

class HostOutput {
public:
    HostOutput();
    ~HostOutput();
    HostOutput(const HostOutput&) = delete;
    HostOutput& operator=(const HostOutput&) = delete;

    void Line(const std::string& text);

    // For the crash handler: no lock, the crashed thread may hold it.
    static void LineUnlocked(const std::string& text);

private:
    CRITICAL_SECTION lock_;
};
