#pragma once
// The concrete driver of the serial displays: creates the concrete device, keeps the
// hidden window, counts failed sends and reopens a lost port with the watchdog.

#include <windows.h>

#include "CBrailleDriver.h"
#include "CJfwDrvReaderThread.h"
#include "CWatchdog.h"

class CPeltoSerialDevice;

class CPeltoBrailleDriver : public CBrailleDriver {
public:
    static constexpr int kMaxTimeoutCount = 5;

    CPeltoBrailleDriver();
    ~CPeltoBrailleDriver() override;

    static CPeltoBrailleDriver& TheDriver();
    static void SetModuleHandle(HMODULE module) { dllModule = module; }

    int Init(const char* portText, JFWKEYFUNC keyFunc) override;
    int InitDevice(const char* portText) override;
    void Terminate() override;
    int SetupDevice(int timeoutMs) override;
    int Refresh() override;
    int RefreshStatus() override;
    int Sleep(int goToSleep) override;
    void ProcessByte(unsigned char byte) override;

    void CloseDevice(bool keepImage = false);
    void FlushInput();
    void ResetInput();
    void StartReconnect();
    void FreeWindow();

    LRESULT OnPowerBroadcast(unsigned event);
    void OnPortData(ReadBuffer* buffer);

    // The send path around the device's frame writes.
    bool IsReconnecting() const { return reconnecting != 0; }
    void CountSend(bool written);

    int PowerState() const { return powerState; }
    int TimeoutCount() const { return timeoutCount; }

private:
    static void WatchdogThread();
    bool Reopen();
    CPeltoSerialDevice* SerialDevice() const;

    static HMODULE dllModule;
    volatile LONG powerState = 0;
    volatile LONG timeoutCount = 0;
    volatile LONG reconnecting = 0;
    CWatchdog watchdog;
};
