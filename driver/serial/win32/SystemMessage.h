#pragma once
// The system's own text for an error code, as the log lines quote it.

#include <windows.h>

#include <string>

inline std::string SystemMessage(DWORD error)
{
    char* text = nullptr;
    DWORD n = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                 FORMAT_MESSAGE_IGNORE_INSERTS,
                             nullptr, error, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                             reinterpret_cast<char*>(&text), 0, nullptr);
    std::string message = (n && text) ? std::string(text, n) : std::string();
    if (text) LocalFree(text);
    return message;
}
