#pragma once
// One driver's life from BrlInit to BrlTerminate, the same on every platform: the cell image
// and what reached the display, the device and when it is (re)opened, counting failed sends
// and reads and the reconnect, the watchdog's work, sleep and power events for every
// generation, and the hand-over of key callbacks and keystrokes to the host once the driver
// lock is given up. The platform (locks, clock, threads, window, ports, keyboard) is an
// interface; what a generation does differently is its policy, chosen from the model's row.

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "CBrailleDriver.h"
#include "ConnectionState.h"
#include "DriverPlatform.h"
#include "GenerationPolicy.h"
#include "LinePacer.h"
#include "LogDefinitionReport.h"
#include "ModelTable.h"
#include "WindowEvents.h"

class DriverSession : public CBrailleDriver, public WindowEvents {
public:
    static constexpr uint32_t kReopenIntervalMs = 1000;
    static constexpr uint32_t kResumeDelayMs = 200;
    // A port that cannot be reopened is logged at the first failure, then at most this often.
    static constexpr uint32_t kOpenFailureReportMs = 60000;
    // A wake-up for a waiting frame that has not come this long after it was due is asked again.
    static constexpr uint32_t kWakeOverdueMs = 200;

    DriverSession(DriverPlatform& platform, const ModelInfo& model);
    ~DriverSession() override;

    // The host's calls, as the exports receive them. Each holds the driver lock; key callbacks
    // and keystrokes it makes are handed over once the lock is given up.
    uint32_t BrlInit(const char* portText, JFWKEYFUNC keyFunc);
    int BrlTerminate();
    int BrlDisplay(const unsigned char* cells, int32_t count);
    int BrlDisplayStatus(const unsigned char* cells, int32_t count);
    int BrlClear();
    int BrlRefresh();
    int BrlSleep(int32_t goToSleep);
    void BrlTimer();

    // The hidden window's messages, on the thread that called BrlInit. Input and failures of a
    // port that is not the device's any more are dropped.
    long OnPowerBroadcast(unsigned event) override;
    void OnPortData(uint64_t port, const unsigned char* bytes, unsigned count) override;
    void OnPortFailed(uint64_t port) override;
    // The line has become free for a frame that waited.
    void OnWake() override;

    // The watchdog, on the platform's worker thread: reopens a lost port once a second until
    // it is open again or the worker is stopped.
    void RunWatchdog();

    // Keystrokes typed on the braille keyboard: injected once the lock is given up, all batches
    // of the driver in the order they were made.
    void QueueKeys(std::vector<KeyRecord> records) REQUIRES(platform);

    const GenerationPolicy& Policy() const { return *policy; }
    bool IsReconnecting() const REQUIRES(platform) { return state.Reconnecting(); }
    bool IsSleeping() const REQUIRES(platform) { return state.Asleep(); }
    // A changed image waits for the line to be free.
    bool FrameWaiting() const REQUIRES(platform) { return frameWaiting; }

    // The slots of the driver object.
    int Init(const char* portText, JFWKEYFUNC keyFunc) REQUIRES(platform);
    int InitDevice(const char* portText) override REQUIRES(platform);
    void Terminate() EXCLUDES(platform);
    int SetupDevice(int timeoutMs) override REQUIRES(platform);
    int Refresh() override REQUIRES(platform);
    int RefreshStatus() override;
    int Sleep(int goToSleep) REQUIRES(platform);
    void Timer() REQUIRES(platform);
    void ProcessByte(unsigned char byte) override REQUIRES(platform);

    void CloseDevice(bool keepImage = false) REQUIRES(platform);
    void FlushInput() REQUIRES(platform);
    void ResetInput() REQUIRES(platform);
    void StartReconnect() REQUIRES(platform);
    void FreeWindow() EXCLUDES(platform);
    // The send path: a failed frame send (or, where the generation counts them, a failed read)
    // counts towards the reconnect; a written frame starts the count afresh.
    void CountSend(bool written) REQUIRES(platform);

protected:
    void CallKeyFunc(uint32_t code, uint32_t routing) override REQUIRES(platform);

private:
    class HostCall;
    class WorkerCall;
    // The system's keyboard for the braille keyboard, with its keystrokes queued here.
    class QueuedKeyboard : public KeyboardSystem {
    public:
        explicit QueuedKeyboard(DriverSession& session) : session(session) {}
        uint16_t ScanCharacter(uint16_t character, uintptr_t layout, bool isNt) override;
        std::string ToAnsi(uint16_t character) override;
        std::u16string FromAnsi(const std::string& text) override;
        int SendKeys(const std::vector<KeyRecord>& records) override;

    private:
        DriverSession& session;
    };
    // A key callback, or the turn of a keystroke batch (kept in keyBatches).
    struct Delivery {
        bool keys = false;
        uint32_t code = 0, routing = 0;
    };

    // quiet: without the log lines of the attempt.
    std::unique_ptr<CBrailleDevice> OpenDevice(const char* portText, bool quiet = false);
    PortOptions OpenOptions(bool quiet) const;
    void InstallDevice(std::unique_ptr<CBrailleDevice> opened) REQUIRES(platform);
    // The port is open again: false when showing the image lost it once more.
    bool EndReconnect() REQUIRES(platform);
    void EndCall() RELEASE(platform);
    // Injects the queued keystroke batches in order, unless another thread is at it already
    // (it takes these too). worker: the lock is taken as the worker takes it.
    void InjectQueuedKeys(bool worker) EXCLUDES(platform);
    // The lock as the host (always) or the worker (unless it is being stopped) takes it.
    bool TakeLock(bool worker) TRY_ACQUIRE(true, platform);
    // For the checker: the watchdog has found its hold of the lock granted.
    void LockIsHeld() const ASSERT_CAPABILITY(platform) {}
    void PauseOutsideLock(uint32_t ms) REQUIRES(platform);
    void PowerDown(const char* line) REQUIRES(platform);
    void PowerUp(const char* line) REQUIRES(platform);
    // After a kept device has reopened its port: keys start afresh, and a port that did not
    // open goes to the watchdog.
    void AfterReopen() REQUIRES(platform);
    // A frame that waited goes out once the line is free; until then a wake-up is asked for.
    void SendWaitingFrame() REQUIRES(platform);

    // Frames that must go out now and in order (the blanking frame before a close), whatever
    // is still on the line.
    class AtOnce {
    public:
        explicit AtOnce(DriverSession& session) REQUIRES(session.platform) : session(session) { ++session.sendAtOnce; }
        ~AtOnce() NO_THREAD_SAFETY_ANALYSIS { --session.sendAtOnce; }  // within the scope that took it
        AtOnce(const AtOnce&) = delete;
        AtOnce& operator=(const AtOnce&) = delete;

    private:
        DriverSession& session;
    };

    DriverPlatform& platform;
    LinePacer line;  // every port is opened through it
    const ModelInfo& model;
    std::unique_ptr<GenerationPolicy> policy;
    QueuedKeyboard keyboard;
    LogDefinitionReport definitionReport;

    ConnectionState state GUARDED_BY(platform);
    int callDepth GUARDED_BY(platform) = 0;
    unsigned powerEvents GUARDED_BY(platform) = 0;  // tells a resume that paused whether it still holds
    std::vector<Delivery> pending GUARDED_BY(platform);                       // of the host call in progress
    std::deque<std::vector<KeyRecord>> keyBatches GUARDED_BY(platform);       // made and not yet injected
    std::atomic<bool> injecting{false};
    // The image changed while the line was busy: the newest image goes out once it is free.
    bool frameWaiting GUARDED_BY(platform) = false;
    bool wakeAsked GUARDED_BY(platform) = false;
    uint32_t wakeDue GUARDED_BY(platform) = 0;
    int sendAtOnce GUARDED_BY(platform) = 0;
};
