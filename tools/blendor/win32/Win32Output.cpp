/*
 * Hands bytes to the system: a write loop for standard output, one call for debugger text.
 */
#include "Win32Output.h"

#include <windows.h>

void Win32Output::ToConsole(const std::string& bytes)
{
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    if (out == nullptr || out == INVALID_HANDLE_VALUE) return;
    const char* data = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        DWORD written = 0;
        // One call may take only part of the bytes; zero written ends the loop too, which would
        // otherwise spin.
        if (!WriteFile(out, data, static_cast<DWORD>(left), &written, nullptr) || written == 0) return;
        data += written;
        left -= written;
    }
}

void Win32Output::ToDebugger(const std::string& text)
{
    OutputDebugStringA(text.c_str());
}
