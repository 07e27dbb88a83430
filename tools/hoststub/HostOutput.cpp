/*
 * Writes each line with its newline to standard output, looping until WriteFile has taken it all;
 * Line adds a lock around that so lines from different threads do not mix.
 */
#include "HostOutput.h"

HostOutput::HostOutput()
{
    InitializeCriticalSection(&lock_);
}

HostOutput::~HostOutput()
{
    DeleteCriticalSection(&lock_);
}

void HostOutput::Line(const std::string& text)
{
    EnterCriticalSection(&lock_);
    LineUnlocked(text);
    LeaveCriticalSection(&lock_);
}

void HostOutput::LineUnlocked(const std::string& text)
{
    std::string line = text + "\n";
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    const char* data = line.data();
    DWORD left = static_cast<DWORD>(line.size());
    while (left > 0) {
        DWORD written = 0;
        // A reader that went away is no reason to stop driving the driver.
        if (!WriteFile(out, data, left, &written, nullptr) || written == 0) return;
        // A write may take only part of the data; the next round sends the rest.
        data += written;
        left -= written;
    }
}
