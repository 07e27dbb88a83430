#pragma once
// The tool's two voices: the console (code page 850) and the log file beside the control
// file (Windows-1252), whose every line also goes to the debugger output. Formats are the
// UTF-8 texts of Messages.h; arguments (paths, keys, values) are passed on as raw bytes. A
// name's character beyond Windows-1252 arrives as its ASCII notation "<U+03A9>" (see
// TextEncoding), which both code pages show as it is and no real name can be mistaken for.

#include <memory>
#include <string>
#include <unordered_map>

#include "FileSystem.h"
#include "SystemOutput.h"

#if defined(__GNUC__)
#define BLENDOR_PRINTF(f, a) __attribute__((format(printf, f, a)))
#else
#define BLENDOR_PRINTF(f, a)
#endif

class Reporter {
public:
    static constexpr size_t kLogMessageLimit = 1499;

    explicit Reporter(SystemOutput& output) : Output(output) {}

    // Without a log (it could not be created) messages still reach the debugger output.
    void AttachLog(std::unique_ptr<OutputFile> log) { LogFile = std::move(log); }
    void CloseLog() { LogFile.reset(); }

    // WriteLog: the message (cut to 1499 bytes) plus CR LF to the log and the debugger.
    void Log(const char* format, ...) BLENDOR_PRINTF(2, 3);
    void Print(const char* format, ...) BLENDOR_PRINTF(2, 3);
    void PrintText(const char* utf8Text);

    // An error: said on the console and in the log (either form may be null) and counted.
    template <typename... Args> void Error(const char* console, const char* log, Args... args)
    {
        ++Errors;
        if (console) Print(console, args...);
        if (log) Log(log, args...);
    }
    // Counts an error whose messages are given separately.
    void CountError() { ++Errors; }
    unsigned ErrorCount() const { return Errors; }

private:
    struct LogFormat {
        std::string Text; // in Windows-1252
        bool Simple;      // only %s, %u, %#x and %%
    };
    const LogFormat& AnsiFormat(const char* format);

    SystemOutput& Output;
    std::unordered_map<const char*, LogFormat> AnsiFormats;
    std::unique_ptr<OutputFile> LogFile;
    std::string LineBuffer;
    unsigned Errors = 0;
};
