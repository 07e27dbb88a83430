// hoststub.exe [--timer MS] [--script FILE] [--verbose] [DRIVER.kvd]
// Stands in for the screen reader: loads a driver, calls its exports as commands say and
// prints every result and every key callback as one line.

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "CommandReader.h"
#include "HostCommandParser.h"
#include "HostOutput.h"
#include "HostPaths.h"
#include "HostStub.h"

namespace {

const char kUsage[] = "usage: hoststub.exe [--timer MS] [--script FILE] [--verbose] [DRIVER.kvd]\n"
                      "Loads the driver and calls it as a screen reader would, one command a line from standard\n"
                      "input (or FILE), each answered with one line (init with two); keys come as JFWKEYFUNC lines.\n"
                      "Type help for the commands. --timer MS calls BrlTimer every MS ms (the polling drivers\n"
                      "need it for keys); --verbose prints each call before it is made. After init a line says\n"
                      "whether the port opened. Exit code 1 when a driver did not load, 2 for a command line\n"
                      "it cannot use.\n";

// Runs on whichever thread faulted, the driver's own included. The line goes into a fixed stack
// buffer instead of a std::string because a crash may have left the heap damaged, and the output
// call is static because no HostOutput object can be reached from here. The returned value ends
// the process without a system error dialog.
LONG WINAPI ReportCrash(EXCEPTION_POINTERS* info)
{
    char line[96];
    std::snprintf(line, sizeof line, "crash 0x%08lX at %p",
                  static_cast<unsigned long>(info->ExceptionRecord->ExceptionCode),
                  info->ExceptionRecord->ExceptionAddress);
    HostOutput::LineUnlocked(line);
    return EXCEPTION_EXECUTE_HANDLER;
}

int UsageError(const char* message)
{
    std::fprintf(stderr, "hoststub: %s\n%s", message, kUsage);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    // Must come before any driver is loaded: a missing dependency or a crash would otherwise open
    // a dialog that nobody answers in a scripted run. With these flags a failed load comes back as
    // an error code, which Load() can print.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    SetUnhandledExceptionFilter(&ReportCrash);

    HostStubOptions options;
    std::string scriptPath;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--timer" || arg == "--script") {
            // The next argument is taken as the value whatever it looks like, so "--script
            // --verbose" names a script called "--verbose" and leaves verbose off.
            if (i + 1 >= argc) return UsageError((arg + " needs a value").c_str());
            std::string value = argv[++i];
            if (arg == "--script") {
                scriptPath = value;
                continue;
            }
            uint32_t ms = 0;
            if (!HostCommandParser::ParseUInt32(value, ms))
                return UsageError(("bad --timer value " + value).c_str());
            // A period of 0 is accepted and equals leaving the option out: MillisUntilTimer() then
            // answers INFINITE and BrlTimer is not called periodically.
            options.timerMs = ms;
        } else if (arg == "--verbose") {
            options.verbose = true;
        } else if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (!arg.empty() && arg[0] == '-') {
            // A driver file whose name begins with a dash has to be given with a folder in front,
            // such as ".\-x.kvd". An empty argument passes this test and leaves driverPath empty,
            // so a later path is still accepted.
            return UsageError(("unknown option " + arg).c_str());
        } else if (options.driverPath.empty()) {
            options.driverPath = arg;
        } else {
            return UsageError("more than one driver given");
        }
    }

    HostOutput output;
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    bool ownsInput = false;
    if (!scriptPath.empty()) {
        input = CreateFileA(HostPaths::ToWindows(scriptPath).c_str(), GENERIC_READ,
                            FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        if (input == INVALID_HANDLE_VALUE) {
            output.Line("error cannot open script " + scriptPath + " " + std::to_string(GetLastError()));
            return 2;
        }
        ownsInput = true;
    }
    CommandReader reader;
    if (!reader.Start(input, ownsInput)) {
        output.Line("error cannot start the input thread " + std::to_string(GetLastError()));
        return 2;
    }

    // The stub copies the options but keeps references to output and reader, so both must be
    // declared before it and outlive it.
    HostStub stub(output, reader, options);
    int code = stub.Run();
    // ExitProcess below skips the destructors of stub, reader and output. Whatever has to happen
    // before the end must be done in Run(), which already waits for its other thread, or here.
    reader.AwaitThread(2000, 250);
    // Straight out: the input thread may still block in a read, the driver's threads too.
    ExitProcess(static_cast<UINT>(code));
}
