// Where the drivers' log goes on Windows: brldrv.log beside the host program, or the
// debugger output; the setting comes from jfw.ini beside the host program.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "ByteLog.h"
#include "ByteLogRecorder.h"
#include "DriverLog.h"
#include "ModelTable.h"

namespace {

// One line of the file is never interleaved with a line of another thread.
struct LogLock {
    CRITICAL_SECTION section;
    LogLock() { InitializeCriticalSection(&section); }
    ~LogLock() { DeleteCriticalSection(&section); }
};
LogLock logLock;

char logPath[MAX_PATH];
bool logPathKnown = false;

// Path of a file in the host program's directory; false when the program path is unknown.
bool HostFilePath(const char* name, const char* extension, char* path)
{
    char program[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, program, sizeof program);
    if (n == 0 || n >= sizeof program) return false;
    char drive[_MAX_DRIVE], dir[_MAX_DIR], base[_MAX_FNAME], ext[_MAX_EXT];
    _splitpath(program, drive, dir, base, ext);
    // The file's name may be longer than the program's: a path that does not fit is none.
    int length = std::snprintf(path, MAX_PATH, "%s%s%s.%s", drive, dir, name, extension);
    return length > 0 && length < MAX_PATH;
}

// The byte log of this driver's model; its lines and the file's size limit.
ByteLogRecorder& Recorder()
{
    static ByteLogRecorder recorder(ThisModel().protocol == DeviceProtocol::Module ? ByteLogMask::Protocol::Module
                                                                                   : ByteLogMask::Protocol::Key);
    return recorder;
}

uint64_t FileSize(const char* path)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path, GetFileExInfoStandard, &data)) return 0;
    return (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

void AppendToFile(const char* message)
{
    if (!logPathKnown) logPathKnown = HostFilePath("brldrv", "log", logPath);
    if (!logPathKnown) return;
    FILE* file = std::fopen(logPath, "a+");
    if (!file) return;  // a write-protected log must not stop the driver
    SYSTEMTIME now;
    GetLocalTime(&now);
    std::string prefix = DriverLog::LinePrefix(now.wHour, now.wMinute, now.wSecond, now.wMilliseconds);
    std::fputs(prefix.c_str(), file);
    std::fputs(message, file);
    std::fputs("\n", file);
    std::fflush(file);
    std::fclose(file);
}

}

void DriverLog::WriteMessage(const char* message)
{
    if (LogMode == 1) {
        EnterCriticalSection(&logLock.section);
        AppendToFile(message);
        LeaveCriticalSection(&logLock.section);
    } else if (LogMode == 2) {
        OutputDebugStringA(message);
        OutputDebugStringA("\n");
    }
}

void ReadLogSetting()
{
    char iniPath[MAX_PATH];
    if (!HostFilePath("jfw", "ini", iniPath)) return;
    LogMode = static_cast<int>(GetPrivateProfileIntA("BrailleDisplays", "BrlDrvLogging", 0, iniPath));
    ByteLogMode = static_cast<int>(GetPrivateProfileIntA("BrailleDisplays", "BrlDrvByteLog", 0, iniPath));
    EnterCriticalSection(&logLock.section);
    if (!logPathKnown) logPathKnown = HostFilePath("brldrv", "log", logPath);
    // Only a file fills a disk: the debugger output has no limit.
    if (LogMode == 1)
        Recorder().Start(ByteLogMode, logPathKnown ? FileSize(logPath) : 0);
    else
        Recorder().Start(ByteLogMode, 0, UINT64_MAX);
    LeaveCriticalSection(&logLock.section);
}

void ByteLog::Record(Direction direction, const uint8_t* bytes, std::size_t count)
{
    if (!LogMode || !ByteLogMode || !bytes) return;
    // Under the log's lock: the lines of one transfer stay together, and the reader thread's
    // reads and the host's writes share the count towards the limit.
    EnterCriticalSection(&logLock.section);
    for (const std::string& line : Recorder().Record(direction, GetTickCount(), bytes, count))
        LogMessage("%s", line.c_str());
    LeaveCriticalSection(&logLock.section);
}
