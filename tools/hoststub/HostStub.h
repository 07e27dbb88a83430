#pragma once
// The host stand-in: executes commands against a loaded driver on one thread that also
// dispatches window messages the whole time, as the screen reader's thread does, and
// calls BrlTimer periodically when asked to.

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "CommandReader.h"
#include "DriverLibrary.h"
#include "HostCommand.h"
#include "HostOutput.h"
#include "JfwTypes.h"

struct HostStubOptions {
    DWORD timerMs = 0;       // BrlTimer period while a driver runs; 0: never
    bool verbose = false;    // print "call <export>" before every call into the driver
    std::string driverPath;  // loaded before the first command when not empty
};

class HostStub {
public:
    HostStub(HostOutput& output, CommandReader& reader, const HostStubOptions& options);
    ~HostStub();
    HostStub(const HostStub&) = delete;
    HostStub& operator=(const HostStub&) = delete;

    // Runs until `quit` or the end of input; the process exit code: 0, or 1 when a driver did
    // not load.
    int Run();

private:
    static int JFW_STDCALL KeyFunc(uint32_t keyCode, uint32_t routing);
    static unsigned ThreadCount();
    static DWORD WINAPI DisplayFromOtherThread(LPVOID self);
    static DWORD WINAPI OtherThreadCalls(LPVOID self);
    void StartOtherThread(const std::string& what);
    void AwaitOtherThread();
    static LRESULT CALLBACK KeyboardHook(int code, WPARAM message, LPARAM data);
    void SetKeyHook(bool on);

    bool Execute(const HostCommand& command); // false: quit
    void Load(const std::string& path);
    void DisplayCall(const HostCommand& command);
    void Power(uint32_t event);
    void ForgePortData(const std::vector<unsigned char>& bytes);
    void TimerCost(unsigned calls);
    void DisplayRun(const HostCommand& command);

    void WaitForWork();
    void DispatchFor(DWORD ms);
    void PumpMessages(unsigned limit);
    void TimerIfDue();
    DWORD MillisUntilTimer() const;
    void Announce(const char* exportName);

    static HostStub* instance_; // for the key callback, which gets no context

    HostOutput& output_;
    CommandReader& reader_;
    HostStubOptions options_;
    DriverLibrary driver_;
    bool driverRunning_ = false; // from init until terminate or unload: the timer runs
    int exitCode_ = 0;
    DWORD nextTimerTick_ = 0;
    volatile LONG keyCalls_ = 0;
    // callback-display 1: the key callback waits for another thread that calls BrlDisplay,
    // as a host does that hands key events to its own threads synchronously.
    bool callbackDisplays_ = false;
    unsigned char callbackCell_ = 0;
    // keyhook 1: a low-level keyboard hook on this thread prints every key event it sees,
    // as a screen reader's hook would watch the keys typed on the braille keyboard.
    // keyhook 2: the hook also waits for another thread that calls BrlDisplay, as a host
    // does whose hook hands key events to its own threads synchronously.
    HHOOK keyHook_ = nullptr;
    bool hookDisplays_ = false;
    // other-thread sleep|display: another thread of the host calls BrlSleep(1) and BrlSleep(0),
    // or BrlDisplay, while this one goes on dispatching messages (key input among them).
    HANDLE otherThread_ = nullptr;
    std::string otherCalls_;
    unsigned char otherCell_ = 0x5A;
};
