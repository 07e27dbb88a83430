#pragma once
// Where a driver session stands with its display, apart from whether a port is open (the
// device): inside a session or not, being terminated, put to sleep by the host, the PC's power
// state, the watchdog reconnecting, and the failed sends counting towards a reconnect. Every
// change of these goes through a transition here, and the questions the session asks of their
// combinations (may a port be opened now, may the watchdog open one) are answered here alone.

#include <cstdint>

class ConnectionState {
public:
    // The PC's power as the window's power messages tell it.
    enum class Power { On, SuspendAsked, Suspended };
    // Failed sends in a row that are borne; the next one starts the reconnect.
    static constexpr int kMaxFailedSends = 5;

    // BrlInit: in a session, awake (whatever the last run was told).
    void SessionBegins();
    // BrlTerminate: from its start no port is opened and no watchdog started; at its end the
    // session is over and awake for the next BrlInit.
    void TerminateBegins() { ++terminating; }
    void TerminateEnds();

    // Between BrlInit and BrlTerminate, and not in BrlTerminate: a port may be opened and the
    // watchdog started.
    bool MayOpen() const { return inSession && terminating == 0; }
    // The watchdog leaves a display the host has put to sleep alone: its wake-up opens the port.
    bool WatchdogMayOpen() const { return MayOpen() && !Asleep(); }
    bool InSession() const { return inSession; }

    // The host's sleep flag, as BrlSleep gave it.
    bool Asleep() const { return sleepFlag != 0; }
    bool SleepUnchanged(int32_t flag) const { return flag == sleepFlag; }
    void SetSleep(int32_t flag) { sleepFlag = flag; }

    bool PoweredDown() const { return power != Power::On; }
    void SetPower(Power state) { power = state; }

    bool Reconnecting() const { return reconnecting; }
    void ReconnectStarts() { reconnecting = true; }
    void ReconnectEnds() { reconnecting = false; }

    // A port was installed: its sends count afresh and it is powered up.
    void PortInstalled();
    // A send (or, where the generation counts them, a read) went through or failed; true when
    // this failure is the one that must start the reconnect.
    void SendWent() { failedSends = 0; }
    bool SendFailed();

private:
    bool inSession = false;
    int terminating = 0;  // BrlTerminate calls in progress
    int32_t sleepFlag = 0;
    Power power = Power::On;
    bool reconnecting = false;
    int failedSends = 0;
};
