/*
 * Formats printf-style messages into a buffer of fixed size and hands the text to the platform's
 * writer.
 */
#include "DriverLog.h"

#include <cstdio>

volatile int LogMode = 0;

void LogMessage(const char* format, ...)
{
    if (!format) return;
    va_list args;
    va_start(args, format);
    std::string message = DriverLog::FormatMessage(format, args);
    va_end(args);
    DriverLog::WriteMessage(message.c_str());
}

namespace DriverLog {

std::string FormatMessage(const char* format, va_list args)
{
    char buffer[kMessageBufferSize];
    int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    // After a formatting error the buffer's content cannot be relied on, so the message becomes
    // empty text.
    if (n < 0) buffer[0] = '\0';
    return buffer;
}

std::string LinePrefix(int hour, int minute, int second, unsigned milliseconds)
{
    char buffer[32];
    // 9:05:03 and 7 ms give "09:05:03:7 ".
    std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d:%u ", hour, minute, second, milliseconds);
    return buffer;
}

}
