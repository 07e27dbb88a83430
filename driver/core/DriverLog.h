#pragma once
// The drivers' diagnostic log. LogMode: 0 off, 1 file beside the host program,
// 2 debugger output; any other value counts as on but writes nothing.
// Call sites test LogMode before building a message. Texts are Windows-1252 (the German
// umlauts of the transport messages are written as byte escapes).

#include <cstdarg>
#include <string>

extern volatile int LogMode;

// printf-style; a null format does nothing; a message is cut to 1499 characters.
void LogMessage(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

namespace DriverLog {
constexpr int kMessageBufferSize = 1500;

// Formats a message as LogMessage does (cut to kMessageBufferSize - 1 characters).
std::string FormatMessage(const char* format, va_list args);

// The prefix of a log file line: "HH:MM:SS:<ms> " (milliseconds without leading zeros).
std::string LinePrefix(int hour, int minute, int second, unsigned milliseconds);

// Platform part: writes one formatted message to the file or the debugger output,
// according to LogMode. Implemented per platform.
void WriteMessage(const char* message);
}

// Reads "BrlDrvLogging" of section "BrailleDisplays" from jfw.ini beside the host
// program into LogMode; leaves LogMode as it is when the program path cannot be had.
// Implemented per platform.
void ReadLogSetting();
