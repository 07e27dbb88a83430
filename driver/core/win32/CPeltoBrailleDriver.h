#pragma once
// The concrete driver of the serial displays: creates the concrete device, keeps the
// hidden window, counts failed sends and reopens a lost port with the watchdog.

#include <windows.h>

#include <utility>
#include <vector>

#include "CBrailleDriver.h"
#include "CJfwDrvReaderThread.h"
#include "CWatchdog.h"
#include "GenerationTraits.h"

class CPeltoBrailleDriver : public CBrailleDriver {
public:
    static constexpr int kMaxTimeoutCount = 5;

    CPeltoBrailleDriver();
    ~CPeltoBrailleDriver() override;

    static CPeltoBrailleDriver& TheDriver();
    // What this build's generation does differently.
    static GenerationTraits Traits();

    // A call from the host (an export or the hidden window): holds the driver lock against
    // the watchdog, and calls the host's key callback only once the lock is given up, so
    // that a host whose callback waits for another of its threads that calls the driver
    // does not hang.
    class HostCall {
    public:
        HostCall();
        ~HostCall();
        HostCall(const HostCall&) = delete;
        HostCall& operator=(const HostCall&) = delete;
    };
    static void SetModuleHandle(HMODULE module) { dllModule = module; }

    int Init(const char* portText, JFWKEYFUNC keyFunc) override;
    int InitDevice(const char* portText) override;
    void Terminate() override;
    int SetupDevice(int timeoutMs) override;
    int Refresh() override;
    int RefreshStatus() override;
    int Sleep(int goToSleep) override;
    void ProcessByte(unsigned char byte) override;

    virtual void CloseDevice(bool keepImage = false);
    void FlushInput();
    void ResetInput();
    void StartReconnect();
    void FreeWindow();

    virtual LRESULT OnPowerBroadcast(unsigned event);
    void OnPortData(ReadBuffer* buffer);

    // Keystrokes typed on the braille keyboard: injected at the end of the host call, once
    // the lock is given up, in order with the key callbacks.
    void QueueInput(std::vector<INPUT>&& input);

    // The send path around the device's frame writes.
    void CountSend(bool written);

protected:
    void CallKeyFunc(uint32_t code, uint32_t routing) override;
    // Opens a new device on the port without making it the driver's; null on failure.
    virtual CBrailleDevice* OpenDevice(const char* portText);
    void InstallDevice(CBrailleDevice* opened);

    volatile LONG powerState = 0;
    volatile LONG timeoutCount = 0;
    volatile LONG reconnecting = 0;

private:
    static void WatchdogThread();
    void EndReconnect();

    static HMODULE dllModule;
    CWatchdog watchdog;
    bool terminating = false;
    bool inSession = false;  // from BrlInit to BrlTerminate
    int hostCallDepth = 0;
    // A key callback (code, routing) or keystrokes to inject, not yet handed over.
    struct PendingDelivery {
        uint32_t code = 0, routing = 0;
        std::vector<INPUT> input;
    };
    std::vector<PendingDelivery> pendingKeys;
    DWORD userThreadId = 0;  // the thread that called BrlInit: its keyboard layout is the user's
};
