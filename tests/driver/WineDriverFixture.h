#pragma once
// A driver DLL loaded by the host stand-in under Wine, with simulated displays at the other
// end of COM ports. Each test has its own folder holding the stand-in, so that jfw.ini and
// brldrv.log (beside the host program) belong to that test alone.

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <string>

#include "DisplaySimulator.h"
#include "HostStubProcess.h"

class WineDriverTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // How the display takes the driver's bytes: at the speed and framing the driver set on its
    // port, as a real line does, or at once, for a test about something else that the line's
    // time would only slow down.
    enum class Line { PortSpeed, Instant };
    // A simulated display of the model behind COMn (its link in the prefix's port folder).
    displaysim::DisplaySimulator& AttachDisplay(int com = 1, const std::string& model = "ska24drv",
                                                Line line = Line::PortSpeed,
                                                displaysim::Transport transport = displaysim::Transport::UsbBridge);
    void DetachDisplay(int com = 1);
    std::string PortLink(int com) const;

    // jfw.ini beside the stand-in with "BrlDrvLogging" set to mode, and "BrlDrvByteLog" when
    // byteLog is not 0.
    void SetLogMode(int mode, int byteLog = 0);
    // brldrv.log beside the stand-in, as bytes; empty when there is none.
    std::string ReadLog() const;
    bool LogExists() const;

    // Starts the stand-in with the driver loaded; extra arguments go before the driver.
    void StartHost(const std::string& model = "ska24drv", std::vector<std::string> args = {});
    // Sends a command and returns its answer line (the first line that starts with expect).
    std::string Command(const std::string& line, const std::string& expect);
    uint32_t Init(const std::string& portText = "COM1:9600,n,8,1");
    // BrlDisplay with one cell of the given value; the stand-in's answer.
    std::string ShowCell(int value);
    // The host calls of the same name; the stand-in's answer.
    std::string BrlSleep(int on) { return Command(on ? "sleep 1" : "sleep 0", "BrlSleep"); }
    std::string BrlTerminate() { return Command("terminate", "BrlTerminate"); }
    // Unplugs the display and shows the cells first .. first + 5: six failed sends in a row,
    // so the driver closes the port and its watchdog starts.
    void LosePort(displaysim::DisplaySimulator& display, int first);
    // Until the last frame has left at the port's speed: a frame handed over before then waits
    // for the line (and BrlDisplay answers 1) instead of failing at once.
    static void WaitForFreeLine();
    // The next key callback line, also one that came while waiting for another answer.
    std::string NextKey(std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));
    // Key callbacks that came so far (waits a little for stragglers first).
    std::vector<std::string> RemainingKeys();

    std::string folder;
    std::string hostExe;
    HostStubProcess host;
    std::map<int, std::unique_ptr<displaysim::DisplaySimulator>> displays;
    std::deque<std::string> pendingKeys;
};

std::vector<uint8_t> Cells(std::initializer_list<uint8_t> head, std::size_t count = 24);
