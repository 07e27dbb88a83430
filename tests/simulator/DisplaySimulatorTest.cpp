/*
 * Runs the simulator from both ends: a DriverPort opened through the link plays the driver, while
 * calls on the simulator play the display and its cable. Bytes written to the port are decoded on
 * the simulator's reader thread, so a test first waits for a condition and only then looks at
 * cells, counters or frames. In the other direction the test presses keys or sends raw bytes and
 * reads them back from the port.
 */
#include "DeviceLink.h"
#include "DriverPort.h"
#include "MonotonicClock.h"
#include "SimulatorFixture.h"

#include <climits>
#include <condition_variable>
#include <mutex>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <sys/stat.h>
#include <system_error>

using namespace displaysim;
using namespace std::chrono_literals;

namespace {

// readlink adds no terminating zero, so the string is built from the returned length. A missing
// path, or one that is no symbolic link, gives an empty string.
std::string ReadLink(const std::string& path)
{
    char buffer[PATH_MAX];
    const ssize_t n = readlink(path.c_str(), buffer, sizeof buffer);
    return n < 0 ? std::string() : std::string(buffer, static_cast<std::size_t>(n));
}

bool Exists(const std::string& path)
{
    // lstat looks at the link itself. With stat, a link left behind after its line was gone would
    // count as missing and the check would pass wrongly.
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

using SimulatorTest = SimulatorFixture;

TEST_F(SimulatorTest, LinkPointsAtTheLineAndGoesWithTheSimulator)
{
    DisplaySimulator& sim = Start();
    EXPECT_EQ(ReadLink(link), sim.SlavePath());
    EXPECT_TRUE(sim.IsPlugged());
    simulator.reset();
    EXPECT_FALSE(Exists(link));
}

TEST_F(SimulatorTest, ReplacesAnOldLink)
{
    ASSERT_EQ(symlink("/nonexistent/old-line", link.c_str()), 0);
    DisplaySimulator& sim = Start();
    EXPECT_EQ(ReadLink(link), sim.SlavePath());
}

TEST_F(SimulatorTest, LeavesAFileInThePlaceOfTheLinkAlone)
{
    std::ofstream(link) << "not a link";
    // Only a link may be replaced: with a regular file in its place, starting has to fail and
    // leave the content as written.
    EXPECT_THROW(Start(), std::system_error);
    std::ifstream in(link);
    std::string content;
    std::getline(in, content);
    EXPECT_EQ(content, "not a link");
}

TEST_F(SimulatorTest, RefusesConfigurationsNoDisplayHas)
{
    DisplayConfig none = Config(0, 0);
    // The counts add up to 3, so a check of the sum alone would let this one through.
    DisplayConfig negative = Config(-1, 4);
    DisplayConfig huge = Config(250, 7);
    DisplayConfig noLink = Config();
    noLink.linkPath.clear();
    DisplayConfig modular = Config(40, 4);
    modular.protocol = DeviceProtocol::Module;
    for (const DisplayConfig& config : {none, negative, huge, noLink, modular})
        EXPECT_THROW(DisplaySimulator{config}, std::invalid_argument) << config.textCells << "+" << config.statusCells;
    // Refusal has to come before the link is made, or a failed start would leave one behind.
    EXPECT_FALSE(Exists(link));
}

TEST_F(SimulatorTest, ModelsTakeTheirCellCountsFromTheModelTable)
{
    const DisplayConfig config = DisplayConfig::ForModel("sru80drv", link);
    EXPECT_EQ(config.textCells, 80);
    EXPECT_EQ(config.statusCells, 4);
    // One bit for each text cell: 80 / 8 = 10. Counting the 4 status cells too would need 84 bits
    // and so 11 bytes.
    EXPECT_EQ(config.RoutingBitmapBytes(), 10);
    EXPECT_THROW(DisplayConfig::ForModel("nosuchdrv", link), std::invalid_argument);
}

TEST_F(SimulatorTest, ShowsWhatTheDriverWrites)
{
    DisplaySimulator& sim = Start(4, 2);
    DriverPort port(link);
    ASSERT_TRUE(port.IsOpen());
    const int64_t before = MonotonicNs();
    ASSERT_TRUE(port.Write(Bytes("1B 05")));
    ASSERT_TRUE(port.Write(Bytes("1B 12 01 01")));
    // Text cells first on the wire, then the status cells.
    ASSERT_TRUE(port.Write(Bytes("1B 01 11 1B 1B 13 14 F1 F2")));

    ASSERT_TRUE(sim.WaitForStartupCommands());
    ASSERT_TRUE(sim.WaitForCells(Bytes("11 1B 13 14 F1 F2")));
    const int64_t after = MonotonicNs();
    EXPECT_EQ(sim.TextCells(), Bytes("11 1B 13 14"));
    EXPECT_EQ(sim.StatusCells(), Bytes("F1 F2"));
    EXPECT_EQ(sim.FrameCount(FrameKind::Cells), 1u);
    EXPECT_EQ(sim.FrameCount(FrameKind::Startup05), 1u);
    EXPECT_EQ(sim.FrameCount(FrameKind::Startup12), 1u);

    const std::vector<ReceivedByte> received = sim.ReceivedBytes();
    std::vector<uint8_t> values;
    int64_t previous = before;
    for (const ReceivedByte& b : received) {
        values.push_back(b.value);
        EXPECT_GE(b.arrivalNs, previous);
        previous = b.arrivalNs;
    }
    EXPECT_LE(previous, after);
    // The log keeps the bytes as they came over the line, so the doubled 1B is still two bytes
    // here, while the cells above hold it once.
    EXPECT_EQ(values, Bytes("1B 05 1B 12 01 01 1B 01 11 1B 1B 13 14 F1 F2"));

    const std::vector<DecodedFrame> frames = sim.Frames();
    ASSERT_EQ(frames.size(), 3u);
    // The two startup frames take 2 and 4 bytes, indexes 0 to 5, so the cell frame starts at index
    // 6.
    EXPECT_EQ(frames[2].firstByteNs, received[6].arrivalNs);
    EXPECT_EQ(frames[2].lastByteNs, received.back().arrivalNs);
}

TEST_F(SimulatorTest, FrameSplitAcrossWritesIsOneFrame)
{
    DisplaySimulator& sim = Start(4, 0);
    DriverPort port(link);
    ASSERT_TRUE(port.Write(Bytes("1B 01 01 1B")));
    // Without this wait both writes could arrive in one read and nothing would be split. The cut
    // falls inside a doubled 1B, and the 1B that opens the next write has to complete the pair.
    ASSERT_TRUE(sim.WaitForReceivedBytes(4));
    EXPECT_EQ(sim.PendingBytes(), Bytes("1B 01 01 1B"));
    EXPECT_EQ(sim.FrameCount(FrameKind::Cells), 0u);

    ASSERT_TRUE(port.Write(Bytes("1B 03 04")));
    ASSERT_TRUE(sim.WaitForCellFrames(1));
    EXPECT_EQ(sim.Cells(), Bytes("01 1B 03 04"));
    const std::vector<DecodedFrame> frames = sim.Frames();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_LT(frames[0].firstByteNs, frames[0].lastByteNs);
}

TEST_F(SimulatorTest, BadBytesAreLoggedAndTheNextFrameIsShown)
{
    DisplaySimulator& sim = Start(4, 0);
    DriverPort port(link);
    // Stray bytes, an unknown frame, a cell frame one cell short, then a good one.
    ASSERT_TRUE(port.Write(Bytes("00 FF 1B 07 1B 01 0A 0B 0C 1B 01 01 02 03 04 AA")));
    // AA is the last byte and the fourth unknown item, so once it is counted everything before it
    // has been decoded. The short frame ends where 1B is followed by 01 instead of a second 1B.
    ASSERT_TRUE(sim.WaitForFrames(FrameKind::Unknown, 4));
    EXPECT_EQ(sim.Cells(), Bytes("01 02 03 04"));
    EXPECT_EQ(sim.FrameCount(FrameKind::Cells), 1u);
    EXPECT_EQ(sim.FrameCount(FrameKind::Incomplete), 1u);
    EXPECT_EQ(sim.FrameCount(FrameKind::Unknown), 4u);  // 00, FF, 1B 07, AA
}

TEST_F(SimulatorTest, ShortFrameIsNeverShown)
{
    DisplaySimulator& sim = Start(4, 0);
    DriverPort port(link);
    ASSERT_TRUE(port.Write(Bytes("1B 01 01 02 03 04")));
    ASSERT_TRUE(sim.WaitForCellFrames(1));
    ASSERT_TRUE(port.Write(Bytes("1B 01 09 09 09 1B 05")));
    // The startup command follows the short frame in the same write, so seeing it proves that the
    // three cells were already dealt with.
    ASSERT_TRUE(sim.WaitForFrames(FrameKind::Startup05, 1));
    EXPECT_EQ(sim.Cells(), Bytes("01 02 03 04"));
    EXPECT_EQ(sim.FrameCount(FrameKind::Incomplete), 1u);
}

TEST_F(SimulatorTest, NothingIsLostWhenTheDriverClosesAndReopensThePort)
{
    DisplaySimulator& sim = Start(4, 0);
    {
        DriverPort port(link);
        ASSERT_TRUE(port.Write(Bytes("1B 01 01 01 01 01")));
    }  // closed at once, as when a driver blanks the display and terminates
    ASSERT_TRUE(sim.WaitForCells(Bytes("01 01 01 01")));

    DriverPort again(link);
    ASSERT_TRUE(again.IsOpen());
    ASSERT_TRUE(again.Write(Bytes("1B 01 02 02 02 02")));
    ASSERT_TRUE(sim.WaitForCells(Bytes("02 02 02 02")));
    EXPECT_EQ(sim.FrameCount(FrameKind::Cells), 2u);
}

TEST_F(SimulatorTest, WaitsEndAtTheirTimeOut)
{
    DisplaySimulator& sim = Start();
    EXPECT_FALSE(sim.WaitForCellFrames(1, 50ms));
    EXPECT_FALSE(sim.WaitForStartupCommands(50ms));
    // The wait compares the current cells and needs no new frame, which is why the blank pattern
    // below succeeds though nothing was written.
    EXPECT_FALSE(sim.WaitForCells(Bytes("01 01 01 01 01 01"), 50ms));
    EXPECT_TRUE(sim.WaitForCells(Bytes("00 00 00 00 00 00"), 50ms));  // a display starts blank
}

TEST_F(SimulatorTest, ResetCountersKeepsTheCells)
{
    DisplaySimulator& sim = Start(4, 0);
    DriverPort port(link);
    ASSERT_TRUE(port.Write(Bytes("1B 05 1B 01 05 06 07 08")));
    // The whole write must be in before the reset, or late bytes would be counted after it and
    // spoil the zero checks.
    ASSERT_TRUE(sim.WaitForCellFrames(1));
    ASSERT_TRUE(sim.SendRaw(Bytes("1B 24 00")));
    sim.ResetCounters();

    EXPECT_EQ(sim.FrameCount(FrameKind::Cells), 0u);
    EXPECT_EQ(sim.FrameCount(FrameKind::Startup05), 0u);
    EXPECT_TRUE(sim.ReceivedBytes().empty());
    EXPECT_TRUE(sim.Frames().empty());
    EXPECT_TRUE(sim.SentFrames().empty());
    EXPECT_EQ(sim.Cells(), Bytes("05 06 07 08"));

    ASSERT_TRUE(port.Write(Bytes("1B 01 05 06 07 09")));
    // Counting restarted at zero, so this waits for the new frame; with the old count it would
    // return at once.
    ASSERT_TRUE(sim.WaitForCellFrames(1));
    EXPECT_EQ(sim.ReceivedBytes().size(), 6u);
}

struct SendCase {
    const char* what;
    std::function<bool(DisplaySimulator&)> send;
    const char* expected;
};

TEST_F(SimulatorTest, SendsWhatADisplaySends)
{
    DisplaySimulator& sim = Start(4, 2);  // one routing bitmap byte
    DriverPort port(link);
    // The rows run in order on one simulator: key 1 of Msg28 stays held after its press, so
    // sending the state again gives FE once more. Msg24 sets the bit of a held key, Msg28 clears
    // it. Routing cells count from 1, so cell 5 is bit 4, 10 hex. Fields go high byte first and a
    // 1B in the payload is doubled: 0x1B00 becomes 1B 1B 00. Raw bytes go out untouched.
    const SendCase cases[] = {
        {"press 24 key 1", [](DisplaySimulator& s) { return s.PressKey(KeyMessage::Msg24, 1); }, "1B 24 01"},
        {"release 24 key 1", [](DisplaySimulator& s) { return s.ReleaseKey(KeyMessage::Msg24, 1); }, "1B 24 00"},
        {"press 28 key 1", [](DisplaySimulator& s) { return s.PressKey(KeyMessage::Msg28, 1); }, "1B 28 FE"},
        {"send 28 again", [](DisplaySimulator& s) { return s.SendKeyState(KeyMessage::Msg28); }, "1B 28 FE"},
        {"34 state", [](DisplaySimulator& s) { return s.SendKeyState(KeyMessage::Msg34); }, "1B 34 00"},
        {"33 field", [](DisplaySimulator& s) { return s.SendKeyField(KeyMessage::Msg33, 0x1B00); }, "1B 33 1B 1B 00"},
        {"route cell 5", [](DisplaySimulator& s) { return s.Route(5); }, "1B 22 10 1B 22 00"},
        {"hold routing cell 2", [](DisplaySimulator& s) { return s.PressRouting(2); }, "1B 22 02"},
        {"let go of cell 2", [](DisplaySimulator& s) { return s.ReleaseRouting(2); }, "1B 22 00"},
        {"route27 cell 27", [](DisplaySimulator& s) { return s.Route27(27); }, "1B 27 1B 1B 1B 27 00"},
        {"routing byte", [](DisplaySimulator& s) { return s.SendRoutingByte(3); }, "1B 27 03"},
        {"raw", [](DisplaySimulator& s) { return s.SendRaw(Bytes("1B 40 1B")); }, "1B 40 1B"},
    };
    for (const SendCase& c : cases) {
        const std::vector<uint8_t> expected = Bytes(c.expected);
        const int64_t before = MonotonicNs();
        ASSERT_TRUE(c.send(sim)) << c.what;
        const int64_t after = MonotonicNs();
        // Takes just the expected number of bytes, so a surplus byte would turn up in the next row
        // and fail there.
        EXPECT_EQ(HexBytes(port.Read(expected.size())), c.expected) << c.what;
        // Route and Route27 send a press and a release as two frames, so for them this is the
        // release.
        const SentFrame last = sim.SentFrames().back();
        EXPECT_GE(last.lastByteNs, before) << c.what;
        EXPECT_LE(last.lastByteNs, after) << c.what;
    }
    EXPECT_TRUE(sim.KeyState().IsPressed(KeyMessage::Msg28, 1));
}

TEST_F(SimulatorTest, SentFramesAreNumberedAcrossResets)
{
    DisplaySimulator& sim = Start();
    ASSERT_TRUE(sim.SendRaw(Bytes("00")));
    ASSERT_TRUE(sim.Route27(1));
    std::vector<SentFrame> sent = sim.SentFrames();
    // One raw frame plus the press and release of Route27, numbered 0 to 2. The reset below
    // empties the list but not the numbering, so the next frame is 3.
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(HexBytes(sent[1].bytes), "1B 27 01");
    EXPECT_EQ(sent[2].sequence, 2u);
    sim.ResetCounters();
    ASSERT_TRUE(sim.SendRaw(Bytes("00")));
    sent = sim.SentFrames();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].sequence, 3u);
}

TEST_F(SimulatorTest, WhatWaitsWhileThePortIsClosedCanBeDiscarded)
{
    DisplaySimulator& sim = Start();
    ASSERT_TRUE(sim.SendRaw(Bytes("1B 24 01")));
    // No driver has the port open, so the first frame waits in the line. Without the discard the
    // read below would return 1B 24 01.
    sim.DiscardDriverInput();
    ASSERT_TRUE(sim.SendRaw(Bytes("1B 24 02")));
    DriverPort port(link);
    EXPECT_EQ(HexBytes(port.Read(3)), "1B 24 02");
}

TEST_F(SimulatorTest, UnplugFailsTheDriverAndPlugGivesANewLine)
{
    DisplaySimulator& sim = Start(4, 0);
    DriverPort old(link);
    ASSERT_TRUE(old.Write(Bytes("1B 01 01 02")));  // a frame the cable cuts
    ASSERT_TRUE(sim.WaitForReceivedBytes(4));
    const std::string oldSlave = sim.SlavePath();

    sim.Unplug();
    EXPECT_FALSE(sim.IsPlugged());
    EXPECT_EQ(sim.SlavePath(), "");
    // Two of the four cells had come; unplugging closes the unfinished frame as incomplete.
    EXPECT_EQ(sim.FrameCount(FrameKind::Incomplete), 1u);
    EXPECT_FALSE(old.Write(Bytes("1B 01 01 02 03 04")));
    EXPECT_EQ(errno, EIO);
    // The link stays but leads nowhere, so opening it below fails with ENOENT.
    EXPECT_EQ(ReadLink(link), DeviceLink::kUnpluggedTarget);
    DriverPort none(link);
    EXPECT_FALSE(none.IsOpen());
    EXPECT_EQ(none.OpenError(), ENOENT);
    EXPECT_FALSE(sim.SendRaw(Bytes("1B 24 01")));
    EXPECT_FALSE(sim.PressKey(KeyMessage::Msg24, 2));  // the key is held all the same
    sim.Unplug();                                       // twice is harmless

    sim.Plug();
    ASSERT_TRUE(sim.IsPlugged());
    EXPECT_EQ(ReadLink(link), sim.SlavePath());
    EXPECT_FALSE(old.Write(Bytes("1B 01 01 02 03 04")));  // the old line stays dead
    DriverPort fresh(link);
    ASSERT_TRUE(fresh.IsOpen());
    ASSERT_TRUE(fresh.Write(Bytes("1B 01 0A 0B 0C 0D")));
    ASSERT_TRUE(sim.WaitForCells(Bytes("0A 0B 0C 0D")));
    ASSERT_TRUE(sim.PressKey(KeyMessage::Msg24, 1));
    // Key 2 was pressed while unplugged and is still held, so its bit 02 joins 01 for key 1.
    EXPECT_EQ(HexBytes(fresh.Read(3)), "1B 24 03");
    sim.Plug();  // already plugged: the same line
    EXPECT_EQ(ReadLink(link), sim.SlavePath());
    (void)oldSlave;
}

TEST_F(SimulatorTest, ObserverSeesEveryFrameInOrder)
{
    DisplaySimulator& sim = Start(4, 0);
    std::mutex mutex;
    std::condition_variable cellsSeen;
    std::vector<FrameKind> seen;
    // Called on the reader thread, hence the mutex around seen. It refers to locals of this test
    // and has to be removed before they go out of scope.
    sim.SetFrameObserver([&](const DecodedFrame& f) {
        std::lock_guard<std::mutex> lock(mutex);
        seen.push_back(f.kind);
        cellsSeen.notify_all();
    });
    DriverPort port(link);
    ASSERT_TRUE(port.Write(Bytes("1B 05 1B 12 01 01 00 1B 01 01 02 03 04")));
    std::unique_lock<std::mutex> lock(mutex);
    ASSERT_TRUE(cellsSeen.wait_for(lock, 10s, [&] { return seen.size() >= 4; }));
    EXPECT_EQ(seen, (std::vector<FrameKind>{FrameKind::Startup05, FrameKind::Startup12, FrameKind::Unknown,
                                            FrameKind::Cells}));
    // Unlocked first so that an observer call still running can take the mutex and finish.
    lock.unlock();
    sim.SetFrameObserver(nullptr);
}

TEST_F(SimulatorTest, ObserverCanAnswerTheDriverWhileTheCableIsPulled)
{
    DisplaySimulator& sim = Start(4, 0);
    sim.SetFrameObserver([&sim](const DecodedFrame& f) {
        if (f.kind == FrameKind::Cells) sim.SendRaw(Bytes("1B 27 01"));
    });
    DriverPort port(link);
    ASSERT_TRUE(port.Write(Bytes("1B 01 01 02 03 04")));
    EXPECT_EQ(HexBytes(port.Read(3)), "1B 27 01");
    // Unplugging waits for the reader thread, which may be answering right then.
    for (int i = 0; i < 50; ++i) ASSERT_TRUE(port.Write(Bytes("1B 01 01 02 03 04")));
    sim.Unplug();
    EXPECT_FALSE(sim.IsPlugged());
    sim.SetFrameObserver(nullptr);
}

} // namespace
