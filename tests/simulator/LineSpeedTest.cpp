// The display taking the driver's bytes at the line's speed: each byte is recorded when its
// last bit would have arrived, one character time after the one before it, at the speed and
// framing the driver set on its port or at a speed given.
#include "DriverPort.h"
#include "MonotonicClock.h"
#include "SimulatorCommandLine.h"
#include "SimulatorFixture.h"

#include <termios.h>

using namespace displaysim;

namespace {

struct PacedCase {
    const char* what;
    int lineSpeed;       // of the display
    speed_t portSpeed;   // set by the driver
    tcflag_t framing;    // added to 8 data bits, no parity, one stop bit (a pseudo-terminal keeps no parity)
    int64_t characterNs; // start bit, data, parity and stop bits at the speed
};

class LineSpeedTest : public SimulatorFixture {};

TEST_F(LineSpeedTest, BytesArriveOneCharacterTimeApart)
{
    const PacedCase cases[] = {
        {"9600 8N1 from the port", DisplayConfig::kLineSpeedOfPort, B9600, 0, 10 * 1000000000LL / 9600},
        {"19200 8N2 from the port", DisplayConfig::kLineSpeedOfPort, B19200, CSTOPB, 11 * 1000000000LL / 19200},
        {"4800 given, the port says 38400", 4800, B38400, 0, 10 * 1000000000LL / 4800},
    };
    const std::vector<uint8_t> frame = {0x1B, 0x01, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66};
    for (const PacedCase& c : cases) {
        SCOPED_TRACE(c.what);
        DisplayConfig config = Config(6, 0);
        config.lineSpeed = c.lineSpeed;
        simulator = std::make_unique<DisplaySimulator>(config);
        DriverPort port(link);
        ASSERT_TRUE(port.IsOpen());
        port.Configure(c.portSpeed, c.framing);
        const int64_t written = MonotonicNs();
        ASSERT_TRUE(port.Write(frame));
        ASSERT_TRUE(simulator->WaitForCellFrames(1));
        const int64_t seen = MonotonicNs();
        const std::vector<ReceivedByte> bytes = simulator->ReceivedBytes();
        ASSERT_EQ(bytes.size(), frame.size());
        // Back to back: the line was busy from the first byte to the last.
        for (std::size_t i = 1; i < bytes.size(); ++i)
            EXPECT_EQ(bytes[i].arrivalNs - bytes[i - 1].arrivalNs, c.characterNs) << "byte " << i;
        EXPECT_GE(bytes.front().arrivalNs - written, c.characterNs) << "the first byte took no time";
        EXPECT_GE(seen, bytes.back().arrivalNs) << "a waiter saw the frame before its last byte arrived";
        simulator.reset();
    }
}

TEST_F(LineSpeedTest, WithoutALineSpeedBytesArriveAsWritten)
{
    DisplaySimulator& sim = Start(6, 0);
    DriverPort port(link);
    port.Configure(B300, 0); // 33 ms a character, if it counted
    ASSERT_TRUE(port.Write({0x1B, 0x01, 1, 2, 3, 4, 5, 6}));
    ASSERT_TRUE(sim.WaitForCellFrames(1));
    const std::vector<ReceivedByte> bytes = sim.ReceivedBytes();
    EXPECT_LT(bytes.back().arrivalNs - bytes.front().arrivalNs, 7 * 10 * 1000000000LL / 300);
}

TEST(SimulatorCommandLineLineSpeed, IsThePortsOrANumber)
{
    struct Case {
        std::vector<const char*> args;
        int lineSpeed;
        const char* error;
    } cases[] = {
        {{}, 0, ""},
        {{"--line-speed", "port"}, DisplayConfig::kLineSpeedOfPort, ""},
        {{"--line-speed", "19200"}, 19200, ""},
        {{"--line-speed", "0"}, 0, "--line-speed needs \"port\" or bits per second, not \"0\""},
        {{"--line-speed", "fast"}, 0, "--line-speed needs \"port\" or bits per second, not \"fast\""},
        {{"--line-speed"}, 0, "--line-speed needs a value"},
    };
    for (const Case& c : cases) {
        std::vector<const char*> argv = {"displaysim", "--link", "/tmp/c1", "--model", "sru80drv"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const SimulatorCommandLine parsed = SimulatorCommandLine::Parse(static_cast<int>(argv.size()), argv.data());
        EXPECT_EQ(parsed.error, c.error);
        if (*c.error == '\0') EXPECT_EQ(parsed.config.lineSpeed, c.lineSpeed);
    }
}

} // namespace
