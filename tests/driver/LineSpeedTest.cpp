// Driver sessions on a serial line that takes its time: one frame on the line at a time, the
// newest image going out as soon as the line is free, whichever call or timer comes first;
// the frames that must go at once still do; failed frames that waited still count.
#include <gtest/gtest.h>

#include <algorithm>

#include "SessionRig.h"

namespace {

constexpr uint32_t kCharacterUs19200 = 521;  // 10 bits at 19200 baud


class LineSpeed : public ::testing::TestWithParam<const char*> {
protected:
    void SetUpLine(SessionRig& rig, SimulatedDisplay::Transport transport = SimulatedDisplay::Transport::Bluetooth)
    {
        rig.display.SetLine(kCharacterUs19200, transport, [&rig] { return rig.Now(); },
                            [&rig](int64_t ms) { rig.threads.Sleep(ms); });
    }
    static bool Modular(SessionRig& rig) { return rig.model.generation == Generation::Modular; }
    // Two cells that tell the texts apart (never 0x1B, so every frame has one length).
    static std::vector<uint8_t> TextNumber(int i) { return {static_cast<uint8_t>(0x40 | (i & 0x3F)), static_cast<uint8_t>(0x40 | (i >> 6))}; }
    // What the host's thread does between two changes: its timer or its window's messages.
    static void HostTurn(SessionRig& rig)
    {
        rig.platform.DispatchWake();
        if (rig.model.generation == Generation::ReaderThread)
            rig.platform.DispatchPortData();
        else
            rig.driver.BrlTimer();
    }
    // Writes at the same moment make one frame (a module's header and cells, then the next
    // module): the frames' first writes after from.
    static std::vector<SimulatedDisplay::LineWrite> FrameStarts(SessionRig& rig, int64_t fromUs)
    {
        std::vector<SimulatedDisplay::LineWrite> starts;
        int64_t last = -1;
        for (const SimulatedDisplay::LineWrite& write : rig.display.Writes()) {
            if (write.atUs >= fromUs && write.atUs != last) starts.push_back(write);
            last = write.atUs;
        }
        return starts;
    }
};

TEST_P(LineSpeed, AHostFasterThanTheLineGetsOneFrameOnTheLineAtATimeAndTheNewestTextSoonAfter)
{
    SessionRig rig(GetParam());
    SetUpLine(rig);
    rig.Run([&] {
        rig.Init();
        rig.Pump(300);
        const int64_t from = rig.Now() * 1000;
        const int changes = 400;
        for (int i = 0; i < changes; ++i) {
            const std::vector<uint8_t> text = TextNumber(i);
            EXPECT_EQ(rig.driver.BrlDisplay(text.data(), 2), 1) << "a frame that waits is the host's as sent";
            HostTurn(rig);
            rig.threads.Sleep(5);
        }
        const int64_t lastChange = rig.Now();
        const std::vector<uint8_t> last = rig.Text(TextNumber(changes - 1));
        ASSERT_TRUE(rig.PumpUntil([&] { return rig.display.Text() == last; }, 2000)) << "the newest text is shown";

        const std::vector<SimulatedDisplay::LineWrite> frames = FrameStarts(rig, from);
        ASSERT_FALSE(frames.empty());
        int64_t frameUs = 0;
        for (const SimulatedDisplay::LineWrite& write : rig.display.Writes())
            if (write.atUs == frames.back().atUs) frameUs += write.length * kCharacterUs19200;
        for (const SimulatedDisplay::LineWrite& frame : frames)
            EXPECT_EQ(frame.queuedUs, 0) << "a frame handed over at " << frame.atUs << " us behind bytes still on the line";
        // The newest text leaves once the line is free: no queue of older texts before it.
        const int64_t shownMs = (frames.back().atUs + frameUs + 999) / 1000;
        EXPECT_LE(shownMs - lastChange, 2 * (frameUs / 1000 + 1) + SessionRig::kTimerMs)
            << "the last text on the display, after its change";
        const int64_t spanUs = lastChange * 1000 - from;
        EXPECT_LE(static_cast<int64_t>(frames.size()), spanUs / frameUs + 2) << "frames that only queued";
        EXPECT_GE(static_cast<int64_t>(frames.size()), spanUs / frameUs / 2) << "the line kept busy";
        rig.driver.BrlTerminate();
    });
}

TEST_P(LineSpeed, ATimerOrWindowAloneSendsTheFrameThatWaitedWhenTheHostCallsNothingElse)
{
    SessionRig rig(GetParam());
    SetUpLine(rig);
    rig.Run([&] {
        rig.Init();
        rig.Pump(300);
        rig.Show({0x11});
        rig.Show({0x22});  // the line is still busy with the first
        EXPECT_EQ(rig.display.Text(), rig.Text({0x11}));
        EXPECT_TRUE(rig.driver.FrameWaiting());
        EXPECT_TRUE(rig.PumpUntil([&] { return rig.display.Text() == rig.Text({0x22}); }, 500));
        rig.driver.BrlTerminate();
    });
}

TEST_P(LineSpeed, TheBlankingFrameOfASleepGoesOutAtOnceAndTheFrameThatWaitedNever)
{
    SessionRig rig(GetParam());
    SetUpLine(rig);
    rig.Run([&] {
        rig.Init();
        rig.Pump(300);
        rig.Show({0x11});
        rig.Show({0x22});
        rig.driver.BrlSleep(1);
        EXPECT_EQ(rig.display.Text(), rig.Text({})) << "blank before the port closes";
        EXPECT_FALSE(rig.driver.FrameWaiting());
        rig.Pump(500);
        EXPECT_EQ(rig.display.Text(), rig.Text({}));
        rig.driver.BrlSleep(0);
        rig.Show({0x33});
        EXPECT_TRUE(rig.PumpUntil([&] { return rig.display.Text() == rig.Text({0x33}); }, 1000));
        rig.driver.BrlTerminate();
    });
}

TEST_P(LineSpeed, OnAUartBrlDisplayHoldsTheHostNoLongerThanItsOwnFrameTakes)
{
    SessionRig rig(GetParam());
    SetUpLine(rig, SimulatedDisplay::Transport::Uart);
    rig.Run([&] {
        rig.Init();
        rig.Pump(300);
        int64_t longest = 0;
        for (int i = 0; i < 100; ++i) {
            const std::vector<uint8_t> text = TextNumber(i);
            const int64_t called = rig.Now();
            rig.driver.BrlDisplay(text.data(), 2);
            longest = std::max(longest, rig.Now() - called);
            HostTurn(rig);
            rig.threads.Sleep(5);
        }
        // Written at once only onto a free line, a frame holds the writer for its own bytes.
        const int64_t frameMs = (2 + 2 * (rig.model.textCells + rig.model.statusCells) + 40) * kCharacterUs19200 / 1000 + 1;
        EXPECT_LE(longest, frameMs);
        rig.driver.BrlTerminate();
    });
}

INSTANTIATE_TEST_SUITE_P(Rows, LineSpeed, ::testing::Values("ska24drv", "sru40drv", "sru80drv", "slo64drv", "slo80drv"));

class FailedWaitingFrames : public LineSpeed {};

TEST_P(FailedWaitingFrames, CountWhenTheyFailAndTheSixthInARowClosesThePort)
{
    SessionRig rig(GetParam());
    SetUpLine(rig);
    rig.Run([&] {
        rig.Init();
        rig.Pump(300);
        rig.Show({0x01});
        rig.display.FailWrites(true);
        rig.Show({0x02});  // waits behind the first, and fails when it goes out
        EXPECT_TRUE(rig.driver.FrameWaiting());
        rig.Pump(200);
        EXPECT_FALSE(rig.driver.FrameWaiting());
        // A failed write leaves the line free: these fail at once, and the fifth of them is
        // the sixth failure in a row only if the frame that waited counted.
        for (uint8_t i = 3; i <= 6; ++i) EXPECT_EQ(rig.driver.BrlDisplay(&i, 1), 0);
        EXPECT_EQ(rig.LogCount("TimeoutCount > MaxTimeoutCount"), 0);
        const uint8_t sixth = 7;
        EXPECT_EQ(rig.driver.BrlDisplay(&sixth, 1), 0);
        EXPECT_EQ(rig.LogCount("TimeoutCount > MaxTimeoutCount"), 1) << "the sixth failure in a row closes the port";
        rig.display.FailWrites(false);
        rig.driver.BrlTerminate();
    });
}

INSTANTIATE_TEST_SUITE_P(Rows, FailedWaitingFrames, ::testing::Values("ska24drv", "sru80drv"));

}
