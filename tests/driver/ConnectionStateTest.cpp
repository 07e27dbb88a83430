// The connection state's answers over sequences of transitions: when a reconnect must start,
// and when a port may be opened, by the host's calls or by the watchdog.
#include <gtest/gtest.h>

#include <string>

#include "ConnectionState.h"

namespace {

// Sends as a string: 'x' failed, 'o' went through; the index of the failure that starts the
// reconnect, or -1.
int ReconnectAt(const std::string& sends, bool terminating = false)
{
    ConnectionState state;
    state.SessionBegins();
    if (terminating) state.TerminateBegins();
    for (std::size_t i = 0; i < sends.size(); ++i) {
        if (sends[i] == 'o')
            state.SendWent();
        else if (state.SendFailed())
            return static_cast<int>(i);
    }
    return -1;
}

TEST(ConnectionState, TheSixthFailedSendInARowStartsTheReconnect)
{
    const struct {
        const char* sends;
        int reconnectAt;
    } cases[] = {
        {"xxxxx", -1},
        {"xxxxxx", 5},
        {"xxxxxoxxxxx", -1},     // a good send starts the count afresh
        {"xxoxxxxxx", 8},
        {"xxxxxxxxxxxx", 5},     // the first that crosses the line, and every one after
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sends);
        EXPECT_EQ(ReconnectAt(c.sends), c.reconnectAt);
    }
    EXPECT_EQ(ReconnectAt("xxxxxxxx", true), -1) << "BrlTerminate starts no reconnect";
}

TEST(ConnectionState, AnInstalledPortCountsAfreshAndIsPoweredUp)
{
    ConnectionState state;
    state.SessionBegins();
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(state.SendFailed());
    state.SetPower(ConnectionState::Power::Suspended);
    state.PortInstalled();
    EXPECT_FALSE(state.PoweredDown());
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(state.SendFailed());
    EXPECT_TRUE(state.SendFailed());
}

TEST(ConnectionState, WhoMayOpenAPort)
{
    ConnectionState state;
    EXPECT_FALSE(state.MayOpen()) << "before BrlInit";
    state.SessionBegins();
    EXPECT_TRUE(state.MayOpen());
    EXPECT_TRUE(state.WatchdogMayOpen());
    state.SetSleep(1);
    EXPECT_TRUE(state.MayOpen()) << "the host's wake-up opens the port";
    EXPECT_FALSE(state.WatchdogMayOpen()) << "the watchdog leaves a sleeping display alone";
    EXPECT_TRUE(state.SleepUnchanged(1));
    state.SetSleep(0);
    state.TerminateBegins();
    state.TerminateBegins();  // two host threads at once
    EXPECT_FALSE(state.MayOpen());
    state.TerminateEnds();
    EXPECT_FALSE(state.MayOpen()) << "the session is over";
    state.TerminateEnds();
    EXPECT_FALSE(state.InSession());
    state.SetSleep(1);
    state.SessionBegins();
    EXPECT_FALSE(state.Asleep()) << "a new start is awake, whatever the last run was told";
    EXPECT_TRUE(state.WatchdogMayOpen());
}

}
