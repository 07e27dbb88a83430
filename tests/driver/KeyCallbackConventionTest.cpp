// The host's key callback uses the standard convention (the callee removes the arguments).
// On 64-bit Windows there is only one convention, so a driver that declares the callback in
// the C convention passes every 64-bit test and breaks a 32-bit host at the first key. The
// 32-bit runs must catch that: a driver built that way on purpose must not pass a key.
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "WineDriverFixture.h"

using namespace std::chrono_literals;

namespace {

bool Running32Bit()
{
    const char* build = std::getenv("WINDOWS_BUILD");
    return build != nullptr && std::string(build) == "win32";
}

TEST_F(WineDriverTest, AKeyCallbackInTheWrongConventionBreaksThe32BitHost)
{
    if (!Running32Bit()) GTEST_SKIP() << "one calling convention only: this is for the 32-bit runs";
    std::string driver = HostStubProcess::WindowsBuildDir() + "/tools/hoststub/wrongcall/ska24drv.kvd";
    auto& display = AttachDisplay();
    ASSERT_TRUE(host.Start({HostStubProcess::WinePath(driver)}, folder + "/wine-stderr.log", hostExe)) << host.Error();
    ASSERT_EQ(host.Expect("load"), "load ok");
    ASSERT_EQ(Init(), 24u);

    // A few keys, one chord each: the first one already unbalances the host's stack.
    for (int i = 0; i < 3; ++i) {
        display.SendRaw({0x1B, 0x24, 0x01});
        std::this_thread::sleep_for(15ms);
        display.SendRaw({0x1B, 0x24, 0x00});
        std::this_thread::sleep_for(15ms);
    }
    bool answers = host.Sync(std::chrono::milliseconds(10000)) && ShowCell(0x3F) == "BrlDisplay 1";
    int exitCode = host.Close();
    EXPECT_FALSE(answers && exitCode == 0)
        << "the host survived keys through a callback declared in the wrong convention:\n"
        << ::testing::PrintToString(host.Transcript());
}

} // namespace
