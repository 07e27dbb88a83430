// What lies behind the driver's port: every transport carries the bytes at the line's speed
// both ways; a Bluetooth link hands them on in bursts; unplugging a UART only makes the line
// quiet, the others take the port away.
#include "DeviceLink.h"
#include "DriverPort.h"
#include "MonotonicClock.h"
#include "SimulatorCommandLine.h"
#include "SimulatorFixture.h"

#include <termios.h>
#include <unistd.h>

using namespace displaysim;

namespace {

// 8N1 at 19200 baud: short enough for many cases, long enough to measure.
constexpr int64_t kCharacterNs = 10 * 1000000000LL / 19200;
// A sleeping thread may wake this much late on a loaded machine.
constexpr int64_t kLateNs = 15 * 1000000LL;

std::string ReadLink(const std::string& path)
{
    char target[256] = {};
    const ssize_t n = readlink(path.c_str(), target, sizeof target - 1);
    return n > 0 ? std::string(target, static_cast<std::size_t>(n)) : std::string();
}

struct TransportCase {
    Transport transport;
    bool bursts;       // bytes reach the other end only at the grid of bursts
    bool portSurvives; // the driver's port keeps working while the cable is out
};

const TransportCase kCases[] = {
    {Transport::Uart, false, true},
    {Transport::UsbBridge, false, false},
    {Transport::Bluetooth, true, false},
};

class TransportTest : public SimulatorFixture {
protected:
    DisplaySimulator& StartOn(Transport transport)
    {
        DisplayConfig config = Config(6, 0);
        config.lineSpeed = DisplayConfig::kLineSpeedOfPort;
        config.transport = transport;
        simulator = std::make_unique<DisplaySimulator>(config);
        return *simulator;
    }
};

TEST_F(TransportTest, DriverBytesTakeTheLineTimeAndBluetoothHandsThemOnInBursts)
{
    const std::vector<uint8_t> frame = Bytes("1B 01 11 22 33 44 55 66");
    for (const TransportCase& c : kCases) {
        SCOPED_TRACE(TransportName(c.transport));
        DisplaySimulator& sim = StartOn(c.transport);
        DriverPort port(link);
        ASSERT_TRUE(port.IsOpen());
        port.Configure(B19200, 0);
        const int64_t written = MonotonicNs();
        ASSERT_TRUE(port.Write(frame));
        ASSERT_TRUE(sim.WaitForCellFrames(1));
        const std::vector<ReceivedByte> bytes = sim.ReceivedBytes();
        ASSERT_EQ(bytes.size(), frame.size());
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            // No byte before its last bit could have crossed the line, none much later.
            const int64_t onLine = written + static_cast<int64_t>(i + 1) * kCharacterNs;
            EXPECT_GE(bytes[i].arrivalNs, onLine) << "byte " << i;
            EXPECT_LT(bytes[i].arrivalNs, onLine + kLateNs + (c.bursts ? kBluetoothBurstNs : 0)) << "byte " << i;
            if (c.bursts)
                EXPECT_EQ(bytes[i].arrivalNs % kBluetoothBurstNs, 0) << "byte " << i << " came between bursts";
            else if (i > 0)
                EXPECT_EQ(bytes[i].arrivalNs - bytes[i - 1].arrivalNs, kCharacterNs) << "byte " << i;
        }
        EXPECT_GE(sim.State().mostQueuedBytes, 1u);
        EXPECT_LE(sim.State().mostQueuedBytes, frame.size());
        simulator.reset();
    }
}

TEST_F(TransportTest, DisplayBytesTakeTheLineTimeToo)
{
    const std::vector<uint8_t> keys = Bytes("1B 24 01 1B 24 00 1B 24 02 1B 24 00");
    for (const TransportCase& c : kCases) {
        SCOPED_TRACE(TransportName(c.transport));
        DisplaySimulator& sim = StartOn(c.transport);
        DriverPort port(link);
        ASSERT_TRUE(port.IsOpen());
        port.Configure(B19200, 0);
        const int64_t sent = MonotonicNs();
        ASSERT_TRUE(sim.SendRaw(keys));
        const int64_t returned = MonotonicNs();
        EXPECT_EQ(HexBytes(port.Read(keys.size())), HexBytes(keys));
        const int64_t onLine = sent + static_cast<int64_t>(keys.size()) * kCharacterNs;
        // The send returns once the bytes are in the driver's port: not before the line carried them.
        EXPECT_GE(returned, onLine);
        if (c.bursts) EXPECT_GE(returned, DeliveredNs(Transport::Bluetooth, onLine));
        EXPECT_LT(returned, onLine + kLateNs + (c.bursts ? kBluetoothBurstNs : 0));
        simulator.reset();
    }
}

TEST_F(TransportTest, UnplugQuietsAUartAndTakesTheOtherPortsAway)
{
    for (const TransportCase& c : kCases) {
        SCOPED_TRACE(TransportName(c.transport));
        DisplaySimulator& sim = StartOn(c.transport);
        DriverPort port(link);
        ASSERT_TRUE(port.IsOpen());
        port.Configure(B19200, 0);
        ASSERT_TRUE(port.Write(Bytes("1B 01 01 02 03 04 05 06")));
        ASSERT_TRUE(sim.WaitForCellFrames(1));
        const std::string slave = ReadLink(link);

        sim.Unplug();
        EXPECT_FALSE(sim.IsPlugged());
        EXPECT_FALSE(sim.SendRaw(Bytes("1B 24 01")));
        EXPECT_EQ(port.Write(Bytes("1B 01 0A 0B 0C 0D 0E 0F")), c.portSurvives);
        EXPECT_EQ(ReadLink(link), c.portSurvives ? slave : std::string(DeviceLink::kUnpluggedTarget));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the frame's time on the line
        EXPECT_EQ(sim.FrameCount(FrameKind::Cells), 1u) << "a frame reached an unplugged display";
        EXPECT_EQ(HexBytes(port.Read(1, std::chrono::milliseconds(30))), "") << "the display's bytes got through";

        sim.Plug();
        ASSERT_TRUE(sim.IsPlugged());
        DriverPort fresh(link);
        DriverPort& driver = c.portSurvives ? port : fresh;
        ASSERT_TRUE(driver.IsOpen());
        driver.Configure(B19200, 0);
        ASSERT_TRUE(driver.Write(Bytes("1B 01 21 22 23 24 25 26")));
        EXPECT_TRUE(sim.WaitForCells(Bytes("21 22 23 24 25 26"), std::chrono::milliseconds(2000)));
        ASSERT_TRUE(sim.SendRaw(Bytes("1B 24 02")));
        EXPECT_EQ(HexBytes(driver.Read(3)), "1B 24 02");
        simulator.reset();
    }
}

TEST(SimulatorCommandLineTransport, IsOneOfThreeNames)
{
    struct Case {
        std::vector<const char*> args;
        Transport transport;
        const char* error;
    } cases[] = {
        {{}, Transport::UsbBridge, ""},
        {{"--transport", "uart"}, Transport::Uart, ""},
        {{"--transport", "usb"}, Transport::UsbBridge, ""},
        {{"--transport", "bluetooth"}, Transport::Bluetooth, ""},
        {{"--transport", "USB"}, Transport::UsbBridge, "--transport needs uart, usb or bluetooth, not \"USB\""},
        {{"--transport"}, Transport::UsbBridge, "--transport needs a value"},
    };
    for (const Case& c : cases) {
        std::vector<const char*> argv = {"displaysim", "--link", "/tmp/c1", "--model", "ska24drv", "--line-speed", "port"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const SimulatorCommandLine parsed = SimulatorCommandLine::Parse(static_cast<int>(argv.size()), argv.data());
        EXPECT_EQ(parsed.error, c.error);
        if (*c.error == '\0') EXPECT_EQ(parsed.config.transport, c.transport);
    }
}

} // namespace
