// hoststub.exe with its probe driver (hoststubprobe.kvd), whose answers tell what reached
// the exports: arguments passed through, cell buffers, key callbacks, the message loop,
// the periodic timer, power events to the newest driver window, a crashing driver.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ExpectAnswers.h"
#include "HostStubProcess.h"

namespace {

const std::string kNoSuchPort =
    "port NOPORT not open: Windows has no such port (another number, an adapter unplugged, Bluetooth not connected)";

TEST(HostStubProbe, PassesArgumentsAndResultsThrough)
{
    HostStubProcess host;
    ASSERT_TRUE(host.Start()) << host.Error();
    // A Linux path works too: the stand-in converts it for LoadLibraryA.
    ExpectAnswers(host, {
                            {"load " + HostStubProcess::ProbeDriverPath(), {"load ok"}},
                            {"load " + HostStubProcess::ProbeDriverPath(), {"error driver already loaded"}},
                            // 0x80000000 + 9: unsigned, port text intact; the probe opens no port.
                            {"init NOPORT:96", {"BrlInit 2147483657", kNoSuchPort}},
                            {"init-null", {"BrlInit 0", "port none given: not open"}},
                            {"display 01 02 03", {"BrlDisplay 6"}},
                            // The probe reads `count` cells: the stand-in's buffer covers them, zero-filled.
                            {"display-count 40 05", {"BrlDisplay 5"}},
                            {"display-count -5 01", {"BrlDisplay -5"}},
                            {"display-null 24", {"BrlDisplay -1000000"}},
                            {"text \xE2\xA0\x81\xE2\xA0\x83 \xE2\xA3\xBF", {"BrlDisplay 259"}}, // 01 + 03 + 00 + FF
                            {"text " + HostStubProcess::TranslateToBraille("ab").value_or("?"), {"BrlDisplay 4"}},
                            {"text 13 11 07", {"BrlDisplay 43"}}, // hex bytes where braille cannot be typed
                            {"status 10 20", {"BrlDisplayStatus 48"}},
                            {"status \xE2\xA0\x81\xE2\xA0\x83", {"BrlDisplayStatus 4"}},
                            {"status-count 3", {"BrlDisplayStatus 0"}},
                            {"status-null 0", {"BrlDisplayStatus -1000000"}},
                            {"clear", {"BrlClear 11"}},
                            {"sleep -3", {"BrlSleep 997"}},
                            {"timer", {"JFWKEYFUNC 0x800000BB 1", "BrlTimer"}},
                            // Two inits left two windows: the newest (generation 2) gets the event.
                            {"power 7", {"power 7 2007"}},
                            {"keycount", {"keycount 1"}},
                            {"terminate", {"BrlTerminate 13"}},
                            {"power 0", {"power 0 nowindow"}},
                            {"unload", {"unload ok"}},
                            {"clear", {"error no driver loaded"}},
                        });
    EXPECT_EQ(host.Close(), 0);
    EXPECT_TRUE(host.Collected().empty());
}

TEST(HostStubProbe, DispatchesMessagesWhileWaitingForCommands)
{
    HostStubProcess host;
    ASSERT_TRUE(host.Start({HostStubProcess::ProbeDriverPath()})) << host.Error();
    EXPECT_EQ(host.Expect("load"), "load ok");
    ExpectAnswers(host, {{"init x", {"BrlInit 2147483649", "port x not open: Windows has no such port (another number, "
                                                           "an adapter unplugged, Bluetooth not connected)"}},
                         {"refresh", {"BrlRefresh 12"}}});
    // Posted by the probe's thread 200 ms later; no command follows to wake the loop.
    EXPECT_EQ(host.ReadLine().value_or("<nothing>"), "JFWKEYFUNC 0x800000AA 7");
    ExpectAnswers(host, {{"terminate", {"BrlTerminate 13"}}});
    EXPECT_EQ(host.Close(), 0);
}

TEST(HostStubProbe, CallsBrlTimerPeriodicallyOnlyWhileTheDriverRuns)
{
    HostStubProcess host;
    ASSERT_TRUE(host.Start({"--timer", "50", HostStubProcess::ProbeDriverPath()})) << host.Error();
    EXPECT_EQ(host.Expect("load"), "load ok");
    host.Send("wait 300");
    EXPECT_EQ(host.Expect("wait"), "wait done");
    EXPECT_TRUE(host.TakeKeyLines().empty()) << "BrlTimer called before BrlInit";

    host.Send("init x");
    EXPECT_EQ(host.Expect("BrlInit"), "BrlInit 2147483649");
    host.Send("wait 600");
    EXPECT_EQ(host.Expect("wait"), "wait done");
    std::vector<std::string> keys = host.TakeKeyLines();
    ASSERT_GE(keys.size(), 4u) << "BrlTimer every 50 ms for 600 ms";
    for (size_t i = 0; i < keys.size(); ++i)
        EXPECT_EQ(keys[i], "JFWKEYFUNC 0x800000BB " + std::to_string(i + 1));

    host.Send("timer-every 0");
    EXPECT_EQ(host.Expect("timer-every"), "timer-every 0");
    host.TakeKeyLines();
    host.Send("wait 300");
    EXPECT_EQ(host.Expect("wait"), "wait done");
    EXPECT_TRUE(host.TakeKeyLines().empty()) << "BrlTimer after timer-every 0";

    host.Send("terminate");
    EXPECT_EQ(host.Expect("BrlTerminate"), "BrlTerminate 13");
    EXPECT_EQ(host.Close(), 0);
}

TEST(HostStubProbe, NamesTheExportThatCrashed)
{
    HostStubProcess host;
    ASSERT_TRUE(host.Start({"--verbose", HostStubProcess::ProbeDriverPath()})) << host.Error();
    EXPECT_EQ(host.Expect("load"), "load ok");
    host.Send("display-count -12345 01"); // the probe writes through a null pointer
    std::string crash = host.Expect("BrlDisplay");
    EXPECT_EQ(crash.rfind("crash 0x", 0), 0u) << crash;
    ASSERT_FALSE(host.Collected().empty());
    EXPECT_EQ(host.Collected().back(), "call BrlDisplay");
    EXPECT_NE(host.Close(), 0);
}

} // namespace
