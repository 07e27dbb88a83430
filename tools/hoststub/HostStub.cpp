#include "HostStub.h"

#include <tlhelp32.h>

#include <cstdio>
#include <cstring>

#include "CellBuffer.h"
#include "HostCommandParser.h"
#include "HostPaths.h"
#include "HostVerdict.h"

namespace {

const char kDriverWindowClass[] = "PeltoJfwDrvWindow";

// Messages handled per round before the command queue and the timer get their turn, so
// that a driver that keeps posting cannot starve them.
const unsigned kMessageBatch = 64;
// What `quit` still dispatches before the process ends.
const unsigned kMessagesAtQuit = 10000;
// Bound for a power event sent to a window of another thread, which may not dispatch.
const UINT kForeignWindowTimeoutMs = 10000;

BOOL CALLBACK TakeDriverWindow(HWND window, LPARAM found)
{
    char className[64] = {};
    GetClassNameA(window, className, sizeof className);
    if (std::strcmp(className, kDriverWindowClass) != 0) return TRUE;
    // Windows come top of the Z order first; a new window is created on top, so the first
    // match is the newest (a driver initialised twice may have left an older one).
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
}

// Other processes on the same desktop (another stand-in, another test) have windows of
// the same class: only this process's own count.
HWND FindOwnWindow(HWND parent)
{
    HWND window = nullptr;
    while ((window = FindWindowExA(parent, window, kDriverWindowClass, nullptr)) != nullptr) {
        DWORD process = 0;
        GetWindowThreadProcessId(window, &process);
        if (process == GetCurrentProcessId()) return window;
    }
    return nullptr;
}

// Opens the port as a driver would and closes it at once: 0, or why it could not be opened.
DWORD TryPort(const std::string& name)
{
    if (name.empty()) return 0;
    HANDLE port = CreateFileA(("\\\\.\\" + name).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0,
                              nullptr);
    if (port == INVALID_HANDLE_VALUE) return GetLastError();
    CloseHandle(port);
    return 0;
}

// The driver's log: brldrv.log beside the host program, this one.
std::string DriverLogPath()
{
    char program[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, program, sizeof program);
    if (n == 0 || n >= sizeof program) return "";
    std::string path(program, n);
    return path.substr(0, path.find_last_of("\\/") + 1) + "brldrv.log";
}

uint64_t FileSize(const std::string& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (path.empty() || !GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return 0;
    return (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// What a file holds from an offset on, at most 64 KB.
std::string FileFrom(const std::string& path, uint64_t offset)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE) return "";
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(offset);
    std::string text(64 * 1024, '\0');
    DWORD got = 0;
    if (!SetFilePointerEx(file, at, nullptr, FILE_BEGIN) ||
        !ReadFile(file, &text[0], static_cast<DWORD>(text.size()), &got, nullptr))
        got = 0;
    CloseHandle(file);
    text.resize(got);
    return text;
}

// Wine lets a port be opened twice; Windows does not.
bool PortsLocked() { return GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version") == nullptr; }

// Bits of the program in a file (0: unknown), from its first bytes.
int FileBits(const std::string& path)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 0;
    unsigned char bytes[4096];
    DWORD got = 0;
    BOOL read = ReadFile(file, bytes, sizeof bytes, &got, nullptr);
    CloseHandle(file);
    return read ? HostVerdict::ProgramBits(bytes, got) : 0;
}

std::string SystemText(DWORD error)
{
    char text[256] = {};
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, text,
                             sizeof text, nullptr);
    while (n > 0 && (text[n - 1] == '\r' || text[n - 1] == '\n' || text[n - 1] == ' ' || text[n - 1] == '.')) --n;
    return std::string(text, n);
}

HWND FindDriverWindow()
{
    HWND window = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), &TakeDriverWindow, reinterpret_cast<LPARAM>(&window));
    if (window == nullptr) window = FindOwnWindow(nullptr);
    if (window == nullptr) window = FindOwnWindow(HWND_MESSAGE);
    return window;
}

} // namespace

HostStub* HostStub::instance_ = nullptr;

HostStub::HostStub(HostOutput& output, CommandReader& reader, const HostStubOptions& options)
    : output_(output), reader_(reader), options_(options)
{
    instance_ = this;
}

HostStub::~HostStub()
{
    AwaitOtherThread();
    SetKeyHook(false);
    instance_ = nullptr;
}

int HostStub::Run()
{
    if (!options_.driverPath.empty()) Load(options_.driverPath);
    for (;;) {
        PumpMessages(kMessageBatch);
        TimerIfDue();
        std::string line;
        switch (reader_.TryTake(line)) {
        case CommandReader::Take::Line:
            if (!Execute(HostCommandParser::Parse(line))) {
                AwaitOtherThread();
                PumpMessages(kMessagesAtQuit);
                return exitCode_;
            }
            break;
        case CommandReader::Take::End:
            AwaitOtherThread();
            PumpMessages(kMessagesAtQuit);
            return exitCode_;
        case CommandReader::Take::Nothing:
            WaitForWork();
            break;
        }
    }
}

int JFW_STDCALL HostStub::KeyFunc(uint32_t keyCode, uint32_t routing)
{
    HostStub* self = instance_;
    if (self == nullptr) return 0;
    InterlockedIncrement(&self->keyCalls_);
    char line[64];
    std::snprintf(line, sizeof line, "JFWKEYFUNC 0x%08X %u", static_cast<unsigned>(keyCode),
                  static_cast<unsigned>(routing));
    self->output_.Line(line);
    if (self->callbackDisplays_ && self->driver_.Loaded()) {
        self->callbackCell_ = static_cast<unsigned char>(keyCode);
        HANDLE thread = CreateThread(nullptr, 0, DisplayFromOtherThread, self, 0, nullptr);
        if (thread) {
            bool done = WaitForSingleObject(thread, 5000) == WAIT_OBJECT_0;
            if (!done) self->output_.Line("callback display hangs");
            CloseHandle(thread);
        }
    }
    return 0;
}

void HostStub::SetKeyHook(bool on)
{
    if (on && !keyHook_) {
        keyHook_ = SetWindowsHookExA(WH_KEYBOARD_LL, &HostStub::KeyboardHook, GetModuleHandleA(nullptr), 0);
        if (!keyHook_) output_.Line("error keyhook " + std::to_string(GetLastError()));
    } else if (!on && keyHook_) {
        UnhookWindowsHookEx(keyHook_);
        keyHook_ = nullptr;
    }
}

// One line per key event: "KEY down|up 0x<vk> [unicode 0x<char>] [injected]".
LRESULT CALLBACK HostStub::KeyboardHook(int code, WPARAM message, LPARAM data)
{
    HostStub* self = instance_;
    if (code == HC_ACTION && self) {
        const KBDLLHOOKSTRUCT* key = reinterpret_cast<const KBDLLHOOKSTRUCT*>(data);
        bool up = message == WM_KEYUP || message == WM_SYSKEYUP;
        char line[96];
        int n = std::snprintf(line, sizeof line, "KEY %s 0x%02X", up ? "up" : "down", static_cast<unsigned>(key->vkCode));
        if (key->vkCode == VK_PACKET)
            n += std::snprintf(line + n, sizeof line - n, " unicode 0x%04X", static_cast<unsigned>(key->scanCode));
        if (key->flags & LLKHF_INJECTED) std::snprintf(line + n, sizeof line - n, " injected");
        self->output_.Line(line);
        if (self->hookDisplays_ && self->driver_.Loaded()) {
            self->callbackCell_ = static_cast<unsigned char>(key->vkCode);
            HANDLE thread = CreateThread(nullptr, 0, DisplayFromOtherThread, self, 0, nullptr);
            if (thread) {
                if (WaitForSingleObject(thread, 5000) != WAIT_OBJECT_0) self->output_.Line("hook display hangs");
                CloseHandle(thread);
            }
        }
    }
    return CallNextHookEx(nullptr, code, message, data);
}

DWORD WINAPI HostStub::DisplayFromOtherThread(LPVOID param)
{
    HostStub* self = static_cast<HostStub*>(param);
    int result = self->driver_.Exports().BrlDisplay(&self->callbackCell_, 1);
    self->output_.Line("callback display " + std::to_string(result));
    return 0;
}

// The host's calls from a thread of its own, racing whatever this thread does meanwhile.
void HostStub::StartOtherThread(const std::string& what)
{
    AwaitOtherThread();
    otherCalls_ = what;
    // The answer comes before the thread's own line ("... done").
    output_.Line("other-thread " + what);
    otherThread_ = CreateThread(nullptr, 0, OtherThreadCalls, this, 0, nullptr);
    if (!otherThread_) output_.Line("error other-thread " + std::to_string(GetLastError()));
}

void HostStub::AwaitOtherThread()
{
    if (!otherThread_) return;
    // Its calls wait for the driver, which may wait for this thread's messages.
    while (MsgWaitForMultipleObjects(1, &otherThread_, FALSE, INFINITE, QS_ALLINPUT) != WAIT_OBJECT_0)
        PumpMessages(kMessageBatch);
    CloseHandle(otherThread_);
    otherThread_ = nullptr;
}

DWORD WINAPI HostStub::OtherThreadCalls(LPVOID param)
{
    HostStub* self = static_cast<HostStub*>(param);
    const DriverExports& brl = self->driver_.Exports();
    if (self->otherCalls_ == "sleep") {
        const int asleep = brl.BrlSleep(1);
        const int awake = brl.BrlSleep(0);
        self->output_.Line("other-thread sleep done " + std::to_string(asleep) + " " + std::to_string(awake));
    } else {
        self->otherCell_ ^= 0xFF;
        self->output_.Line("other-thread display done " + std::to_string(brl.BrlDisplay(&self->otherCell_, 1)));
    }
    return 0;
}

bool HostStub::Execute(const HostCommand& command)
{
    switch (command.kind) {
    case HostCommandKind::None:
        return true;
    case HostCommandKind::Invalid:
        output_.Line(command.text);
        return true;
    case HostCommandKind::Quit:
        return false;
    case HostCommandKind::Echo:
        output_.Line(command.text);
        return true;
    case HostCommandKind::Help:
        for (const std::string& line : HostCommandParser::Help()) output_.Line(line);
        return true;
    case HostCommandKind::Wait:
        DispatchFor(static_cast<DWORD>(command.number));
        output_.Line("wait done");
        return true;
    case HostCommandKind::KeyCount:
        output_.Line("keycount " + std::to_string(keyCalls_));
        return true;
    case HostCommandKind::CallbackDisplay:
        callbackDisplays_ = command.number != 0;
        output_.Line(std::string("callback-display ") + (callbackDisplays_ ? "1" : "0"));
        return true;
    case HostCommandKind::KeyHook:
        SetKeyHook(command.number != 0);
        hookDisplays_ = keyHook_ && command.number == 2;
        output_.Line("keyhook " + std::to_string(keyHook_ ? command.number : 0));
        return true;
    case HostCommandKind::KeyState: {
        char line[40];
        const bool down = (GetAsyncKeyState(static_cast<int>(command.number)) & 0x8000) != 0;
        std::snprintf(line, sizeof line, "keystate 0x%02X %s", static_cast<unsigned>(command.number), down ? "down" : "up");
        output_.Line(line);
        return true;
    }
    case HostCommandKind::Threads:
        // Shows whether a driver leaves threads behind (reader, watchdog); the host's own
        // other thread is not one of them.
        AwaitOtherThread();
        output_.Line("threads " + std::to_string(ThreadCount()));
        return true;
    case HostCommandKind::TimerEvery:
        options_.timerMs = static_cast<DWORD>(command.number);
        nextTimerTick_ = GetTickCount() + options_.timerMs;
        output_.Line("timer-every " + std::to_string(options_.timerMs));
        return true;
    case HostCommandKind::Power:
        // Goes to a window, not to an export: answers "nowindow" without a driver.
        Power(static_cast<uint32_t>(command.number));
        return true;
    case HostCommandKind::ForgePortData:
        ForgePortData(command.cells);
        return true;
    case HostCommandKind::Load:
        if (driver_.Loaded())
            output_.Line("error driver already loaded");
        else
            Load(command.text);
        return true;
    default:
        break;
    }

    if (!driver_.Loaded()) {
        output_.Line("error no driver loaded");
        return true;
    }
    const DriverExports& brl = driver_.Exports();
    switch (command.kind) {
    case HostCommandKind::OtherThread:
        StartOtherThread(command.text);
        break;
    case HostCommandKind::Unload:
        AwaitOtherThread();
        Announce("FreeLibrary");
        driver_.Unload();
        driverRunning_ = false;
        output_.Line("unload ok");
        break;
    case HostCommandKind::Init:
    case HostCommandKind::InitNull: {
        Announce("BrlInit");
        const char* port = command.kind == HostCommandKind::Init ? command.text.c_str() : nullptr;
        // The answer holds whether or not the port opened: the stand-in looks itself, before
        // (is it there, and free?)
        // and after (does the driver hold it now?), and in what the driver logged meanwhile.
        const std::string portName = HostVerdict::PortName(port);
        const std::string logPath = DriverLogPath();
        const uint64_t logSize = FileSize(logPath);
        const DWORD before = driverRunning_ ? 0 : TryPort(portName);
        uint32_t result = brl.BrlInit(port, &HostStub::KeyFunc);
        const DWORD after = TryPort(portName);
        const HostVerdict::LogSays log = HostVerdict::PortFromLog(FileFrom(logPath, logSize));
        driverRunning_ = true;
        nextTimerTick_ = GetTickCount() + options_.timerMs;
        output_.Line("BrlInit " + std::to_string(result));
        output_.Line(HostVerdict::PortLine(portName, before, after, log, PortsLocked()));
        break;
    }
    case HostCommandKind::Display:
    case HostCommandKind::DisplayStatus:
        DisplayCall(command);
        break;
    case HostCommandKind::Clear:
        Announce("BrlClear");
        output_.Line("BrlClear " + std::to_string(brl.BrlClear()));
        break;
    case HostCommandKind::Refresh:
        Announce("BrlRefresh");
        output_.Line("BrlRefresh " + std::to_string(brl.BrlRefresh()));
        break;
    case HostCommandKind::Sleep:
        Announce("BrlSleep");
        output_.Line("BrlSleep " + std::to_string(brl.BrlSleep(static_cast<int32_t>(command.number))));
        break;
    case HostCommandKind::Timer:
        Announce("BrlTimer");
        brl.BrlTimer();
        output_.Line("BrlTimer");
        break;
    case HostCommandKind::TimerCost:
        TimerCost(static_cast<unsigned>(command.number));
        break;
    case HostCommandKind::DisplayRun:
        DisplayRun(command);
        break;
    case HostCommandKind::Terminate: {
        Announce("BrlTerminate");
        int result = brl.BrlTerminate();
        driverRunning_ = false;
        output_.Line("BrlTerminate " + std::to_string(result));
        break;
    }
    default:
        break;
    }
    return true;
}

void HostStub::Load(const std::string& path)
{
    std::string missing;
    const std::string windowsPath = HostPaths::ToWindows(path);
    DWORD error = driver_.Load(windowsPath, missing);
    if (!missing.empty()) output_.Line("error missing export " + missing);
    if (error == 0) {
        output_.Line("load ok");
        return;
    }
    exitCode_ = 1;
    output_.Line(HostVerdict::LoadFailed(error, static_cast<int>(8 * sizeof(void*)), FileBits(windowsPath),
                                         SystemText(error)));
}

void HostStub::DisplayCall(const HostCommand& command)
{
    bool status = command.kind == HostCommandKind::DisplayStatus;
    const char* name = status ? "BrlDisplayStatus" : "BrlDisplay";
    CellBuffer buffer(command.cells, command.nullCells ? 0 : command.count);
    if (!buffer.Ok()) {
        output_.Line("error cannot allocate " + std::to_string(command.count) + " bytes");
        return;
    }
    const unsigned char* cells = command.nullCells ? nullptr : buffer.Data();
    Announce(name);
    const DriverExports& brl = driver_.Exports();
    int result = status ? brl.BrlDisplayStatus(cells, command.count)
                        : brl.BrlDisplay(cells, command.count);
    output_.Line(std::string(name) + " " + std::to_string(result));
}

// An input message as a reader thread posts it, but with a buffer of the stand-in's own:
// any process can post it to the driver's window. The driver must neither parse it nor
// free it. Answers whether the buffer came back as it was sent.
void HostStub::ForgePortData(const std::vector<unsigned char>& bytes)
{
    struct ForgedBuffer {
        HANDLE port;
        uint32_t count;
        unsigned char data[256];
    };
    static ForgedBuffer forged;  // not from the heap: freeing it would break the process
    HWND window = FindDriverWindow();
    if (window == nullptr) {
        output_.Line("forge-portdata nowindow");
        return;
    }
    forged.port = INVALID_HANDLE_VALUE;
    forged.count = static_cast<uint32_t>(bytes.size() < sizeof forged.data ? bytes.size() : sizeof forged.data);
    std::memset(forged.data, 0xA5, sizeof forged.data);
    std::memcpy(forged.data, bytes.data(), forged.count);
    ForgedBuffer sent = forged;
    PostMessageA(window, 0x800A, 0, reinterpret_cast<LPARAM>(&forged));
    DispatchFor(100);
    bool untouched = std::memcmp(&sent, &forged, sizeof forged) == 0;
    output_.Line(std::string("forge-portdata ") + (untouched ? "untouched" : "changed"));
}

namespace {
uint64_t Microseconds(const FILETIME& time)
{
    return ((static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime) / 10;
}

// CPU time this thread has used, in microseconds.
uint64_t ThreadCpuMicroseconds()
{
    FILETIME created, exited, kernel, user;
    if (!GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user)) return 0;
    return Microseconds(kernel) + Microseconds(user);
}
}

// For the benchmarks: what BrlTimer calls cost the host's thread, in CPU and in time.
void HostStub::TimerCost(unsigned calls)
{
    LARGE_INTEGER frequency, started, ended;
    QueryPerformanceFrequency(&frequency);
    uint64_t cpuBefore = ThreadCpuMicroseconds();
    QueryPerformanceCounter(&started);
    for (unsigned i = 0; i < calls; ++i) driver_.Exports().BrlTimer();
    QueryPerformanceCounter(&ended);
    uint64_t cpu = ThreadCpuMicroseconds() - cpuBefore;
    uint64_t wall = static_cast<uint64_t>(ended.QuadPart - started.QuadPart) * 1000000u /
                    static_cast<uint64_t>(frequency.QuadPart);
    output_.Line("timer-cost " + std::to_string(calls) + " cpu-us " + std::to_string(cpu) + " wall-us " +
                 std::to_string(wall));
}

namespace {
uint64_t PerformanceMicroseconds()
{
    LARGE_INTEGER frequency, now;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&now);
    return static_cast<uint64_t>(now.QuadPart / frequency.QuadPart * 1000000 +
                                 now.QuadPart % frequency.QuadPart * 1000000 / frequency.QuadPart);
}
}

// For the benchmarks: a host whose text changes every `ms` milliseconds, its first two cells
// numbering the texts (low byte first). Like a screen reader, it shows the newest text when a
// BrlDisplay call returns: texts that changed while a call held it are never shown. One line
// per call with its start (performance counter, us) and how long it held the host.
void HostStub::DisplayRun(const HostCommand& command)
{
    const uint64_t periodUs = static_cast<uint64_t>(command.number) * 1000;
    std::vector<unsigned char> cells = command.cells;
    const uint64_t begin = PerformanceMicroseconds();
    output_.Line("display-run begin clock-us " + std::to_string(begin));
    uint32_t skipped = 0;
    for (uint32_t text = 0; text < command.texts;) {
        uint64_t now = PerformanceMicroseconds();
        const uint64_t due = begin + text * periodUs;
        if (now < due) {
            DispatchFor(static_cast<DWORD>((due - now + 999) / 1000));
            continue;
        }
        uint64_t newest = (now - begin) / periodUs;
        if (newest >= command.texts) newest = command.texts - 1;
        skipped += static_cast<uint32_t>(newest) - text;
        text = static_cast<uint32_t>(newest);
        cells[0] = static_cast<unsigned char>(text);
        cells[1] = static_cast<unsigned char>(text >> 8);
        Announce("BrlDisplay");
        const uint64_t start = PerformanceMicroseconds();
        const int result = driver_.Exports().BrlDisplay(cells.data(), command.count);
        const uint64_t held = PerformanceMicroseconds() - start;
        output_.Line("display-run " + std::to_string(text) + " start-us " + std::to_string(start) + " held-us " +
                     std::to_string(held) + " result " + std::to_string(result));
        ++text;
        PumpMessages(kMessageBatch);
        TimerIfDue();
    }
    output_.Line("display-run end skipped " + std::to_string(skipped));
}

void HostStub::Power(uint32_t event)
{
    std::string prefix = "power " + std::to_string(event) + " ";
    HWND window = FindDriverWindow();
    if (window == nullptr) {
        output_.Line(prefix + "nowindow");
        return;
    }
    Announce("WM_POWERBROADCAST");
    if (GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId()) {
        LRESULT result = SendMessageA(window, WM_POWERBROADCAST, event, 0);
        output_.Line(prefix + std::to_string(static_cast<long long>(result)));
        return;
    }
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutA(window, WM_POWERBROADCAST, event, 0, SMTO_NORMAL,
                             kForeignWindowTimeoutMs, &result)) {
        output_.Line(prefix + "timeout");
        return;
    }
    output_.Line(prefix + std::to_string(static_cast<long long>(static_cast<LRESULT>(result))));
}

void HostStub::WaitForWork()
{
    HANDLE ready = reader_.ReadyEvent();
    MsgWaitForMultipleObjectsEx(1, &ready, MillisUntilTimer(), QS_ALLINPUT, MWMO_INPUTAVAILABLE);
}

void HostStub::DispatchFor(DWORD ms)
{
    DWORD start = GetTickCount();
    for (;;) {
        PumpMessages(kMessageBatch);
        TimerIfDue();
        DWORD elapsed = GetTickCount() - start;
        if (elapsed >= ms) return;
        DWORD timeout = ms - elapsed;
        DWORD untilTimer = MillisUntilTimer();
        if (untilTimer < timeout) timeout = untilTimer;
        MsgWaitForMultipleObjectsEx(0, nullptr, timeout, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    }
}

void HostStub::PumpMessages(unsigned limit)
{
    MSG msg;
    for (unsigned i = 0; i < limit && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
        // A driver cannot end the host's message loop.
        if (msg.message == WM_QUIT) continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

void HostStub::TimerIfDue()
{
    if (MillisUntilTimer() != 0) return;
    Announce("BrlTimer");
    driver_.Exports().BrlTimer();
    DWORD now = GetTickCount();
    nextTimerTick_ += options_.timerMs;
    // A BrlTimer that took longer than the period: go on from now, no burst of catch-ups.
    if (static_cast<LONG>(nextTimerTick_ - now) <= 0) nextTimerTick_ = now + options_.timerMs;
}

DWORD HostStub::MillisUntilTimer() const
{
    if (!driver_.Loaded() || !driverRunning_ || options_.timerMs == 0) return INFINITE;
    LONG left = static_cast<LONG>(nextTimerTick_ - GetTickCount());
    return left <= 0 ? 0 : static_cast<DWORD>(left);
}

void HostStub::Announce(const char* exportName)
{
    if (options_.verbose) output_.Line(std::string("call ") + exportName);
}

unsigned HostStub::ThreadCount()
{
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return 0;
    unsigned count = 0;
    THREADENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
        if (entry.th32OwnerProcessID == GetCurrentProcessId()) ++count;
    CloseHandle(snapshot);
    return count;
}
