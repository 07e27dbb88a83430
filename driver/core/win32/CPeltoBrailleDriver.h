#pragma once
// The driver object of the DLL on Windows: the session of the model this DLL was built for,
// and the Win32 services it runs on (the driver lock, the watchdog thread, the hidden window,
// serial ports, the keyboard and SendInput). The exports reach it, and only they.

#include <windows.h>

#include "CDriverLock.h"
#include "CWatchdog.h"
#include "DriverPlatform.h"
#include "DriverSession.h"
#include "Win32KeyboardSystem.h"

class CPeltoBrailleDriver : public DriverPlatform {
public:
    CPeltoBrailleDriver();
    ~CPeltoBrailleDriver() override;

    // The one driver object of the process, for the exports.
    static CPeltoBrailleDriver& TheDriver();
    static void SetModuleHandle(HMODULE module) { dllModule = module; }

    DriverSession& Session() { return session; }

    void Lock() override { lock.Enter(); }
    void Unlock() override { lock.Leave(); }
    uint32_t Ticks() override { return GetTickCount(); }
    void Pause(uint32_t ms) override { ::Sleep(ms); }
    CalendarDate Today() override;

    bool StartWorker(std::function<void()> routine) override;
    void StopWorker() override { watchdog.Stop(); }
    bool WorkerActive() override { return watchdog.Exists(); }
    unsigned long WorkerHandle() override;
    bool WorkerWait(uint32_t ms) override { return watchdog.StopRequested(ms); }
    bool WorkerLock() override;
    void WorkerDone() override { watchdog.MarkDone(); }

    void OpenWindow(WindowEvents& events) override;
    void CloseWindow() override;
    void WakeAfter(uint32_t ms) override;

    std::unique_ptr<SerialPort> OpenPort(const char* portText, const PortOptions& options) override;

    std::unique_ptr<DefinitionFile> OpenDefinitionFile() override;
    KeyboardSystem& Keyboard() override { return keyboard; }
    uintptr_t UserKeyboardLayout() override;
    bool IsNtPlatform() override { return Win32KeyboardSystem::IsNtPlatform(); }
    void InjectKeys(const std::vector<KeyRecord>& records) override { keyboard.SendKeys(records); }

private:
    static HMODULE dllModule;
    CDriverLock lock;
    CWatchdog watchdog;
    Win32KeyboardSystem keyboard;
    DWORD userThreadId = 0;  // the thread that called BrlInit: its keyboard layout is the user's
    DriverSession session;
};
