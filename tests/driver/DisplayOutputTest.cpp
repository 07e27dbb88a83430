// What a user sees: a driver under Wine, loaded by the host stand-in, showing cells on a
// simulated display at the other end of a pseudo-terminal serial line.
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <regex>
#include <thread>

#include "WineDriverFixture.h"

using displaysim::FrameKind;
using displaysim::HexBytes;
using namespace std::chrono_literals;

namespace {

// Waits a little so that anything the driver would still send has arrived.
void Settle() { std::this_thread::sleep_for(300ms); }

// Gives the raw bytes of one kind of frame as hex text, in the order of the simulator's list.
// Doubled escape bytes are still doubled here, unlike in Cells(). Callers that take back() must
// first wait for such a frame, since back() of an empty vector is undefined.
std::vector<std::string> WireOf(const displaysim::DisplaySimulator& display, FrameKind kind)
{
    std::vector<std::string> wires;
    for (const auto& frame : display.Frames())
        if (frame.kind == kind) wires.push_back(HexBytes(frame.wire));
    return wires;
}

TEST_F(WineDriverTest, InitAnswersTheCellCountsAndSendsTheStartupCommands)
{
    auto& display = AttachDisplay();
    StartHost();
    EXPECT_EQ(Init(), 24u);
    ASSERT_TRUE(display.WaitForStartupCommands());
    // The wait before returns once the commands are there; the pause gives a surplus frame time to
    // arrive and spoil the count of two.
    Settle();
    auto frames = display.Frames();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(HexBytes(frames[0].wire), "1B 05");
    EXPECT_EQ(HexBytes(frames[1].wire), "1B 12 01 01");
}

TEST_F(WineDriverTest, TextReachesTheDisplay)
{
    auto& display = AttachDisplay();
    StartHost();
    Init();
    // The low byte of a Unicode braille character is its cell value: ⠓ is U+2813 and arrives as
    // 0x13, ⠕ is U+2815 and arrives as 0x15.
    EXPECT_EQ(Command("text ⠓⠑⠇⠇⠕", "BrlDisplay"), "BrlDisplay 1");
    ASSERT_TRUE(display.WaitForCells(Cells({0x13, 0x11, 0x07, 0x07, 0x15})));
    // Two leading bytes, 1B 01, then 24 cells: the five of the text and 19 blanks.
    EXPECT_EQ(WireOf(display, FrameKind::Cells).back(),
              "1B 01 13 11 07 07 15 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00");
}

TEST_F(WineDriverTest, EscapeBytesInTheCellsAreDoubled)
{
    auto& display = AttachDisplay();
    StartHost();
    Init();
    Command("display 01 1B 00 1B", "BrlDisplay");
    ASSERT_TRUE(display.WaitForCells(Cells({0x01, 0x1B, 0x00, 0x1B})));
    // 23 characters are eight bytes in hex: 1B 01 as the head, then 01, 1B 1B, 00, 1B 1B for the
    // four cells. The head's own 1B stays single.
    EXPECT_EQ(WireOf(display, FrameKind::Cells).back().substr(0, 23), "1B 01 01 1B 1B 00 1B 1B");
}

TEST_F(WineDriverTest, AnUnchangedImageSendsNothing)
{
    auto& display = AttachDisplay();
    StartHost();
    Init();
    Command("display 01 02", "BrlDisplay");
    ASSERT_TRUE(display.WaitForCells(Cells({1, 2})));
    // The byte count below is the base for the final comparison, so late bytes must be in before
    // it is taken.
    Settle();
    std::size_t bytes = display.State().receivedBytes;
    EXPECT_EQ(Command("display 01 02", "BrlDisplay"), "BrlDisplay 1");
    EXPECT_EQ(Command("display 01 02 00 00", "BrlDisplay"), "BrlDisplay 1");  // the same image
    EXPECT_EQ(Command("clear", "BrlClear"), "BrlClear 1");
    EXPECT_EQ(Command("clear", "BrlClear"), "BrlClear 1");
    ASSERT_TRUE(display.WaitForCells(Cells({})));
    Settle();
    // The blanking frame is 1B 01 and 24 zero cells, 26 bytes with nothing to double. A second
    // frame from either Clear or a repeated image would raise the sum.
    EXPECT_EQ(display.State().receivedBytes, bytes + 26) << "only the one blanking frame";
}

TEST_F(WineDriverTest, FewerAndMoreCellsThanTheDisplayHas)
{
    auto& display = AttachDisplay();
    StartHost();
    Init();
    std::string full = "display";
    for (int i = 0; i < 24; ++i) full += " 3F";
    Command(full, "BrlDisplay");
    ASSERT_TRUE(display.WaitForCells(std::vector<uint8_t>(24, 0x3F)));

    Command("display 01 02", "BrlDisplay");  // the rest of the display goes blank
    ASSERT_TRUE(display.WaitForCells(Cells({1, 2})));

    // Cells beyond the display are compared too: a change there sends a frame, but only
    // the display's 24 cells go out.
    std::string longer = "display 01 02";
    // Cells 2 to 23 are blank and cells 24 to 29 are FF, 30 in all: the visible part equals the
    // image already shown.
    for (int i = 2; i < 30; ++i) longer += i < 24 ? " 00" : " FF";
    // Taken before the command, because the visible cells do not change and waiting for them would
    // succeed at once. Only the frame count shows that something was sent.
    std::size_t frames = display.FrameCount(FrameKind::Cells);
    Command(longer, "BrlDisplay");
    ASSERT_TRUE(display.WaitForCellFrames(frames + 1));
    Settle();
    EXPECT_EQ(display.Cells(), Cells({1, 2}));
    // Surplus cells sent after the 24th would turn up as an unknown or incomplete frame or as
    // pending bytes.
    EXPECT_EQ(display.FrameCount(FrameKind::Unknown), 0u);
    EXPECT_EQ(display.FrameCount(FrameKind::Incomplete), 0u);
    EXPECT_EQ(display.PendingBytes().size(), 0u);
}

TEST_F(WineDriverTest, SleepBlanksAndWakeUpShowsTheCurrentImage)
{
    auto& display = AttachDisplay();
    StartHost();
    Init();
    Command("display 07", "BrlDisplay");
    ASSERT_TRUE(display.WaitForCells(Cells({7})));

    EXPECT_EQ(BrlSleep(1), "BrlSleep 1");
    ASSERT_TRUE(display.WaitForCells(Cells({})));
    // Going to sleep twice is answered like the first time.
    EXPECT_EQ(BrlSleep(1), "BrlSleep 1");
    std::size_t frames = display.FrameCount(FrameKind::Cells);
    EXPECT_EQ(Command("display 09", "BrlDisplay"), "BrlDisplay 1");  // asleep: kept, not sent
    Settle();
    EXPECT_EQ(display.FrameCount(FrameKind::Cells), frames);

    EXPECT_EQ(BrlSleep(0), "BrlSleep 1");
    ASSERT_TRUE(display.WaitForCells(Cells({9})));
    // Waking up opens the port again, but only BrlInit sends the start-up commands.
    EXPECT_EQ(display.FrameCount(FrameKind::Startup05), 1u) << "start-up commands are not repeated";
    EXPECT_EQ(display.FrameCount(FrameKind::Startup12), 1u);
}

TEST_F(WineDriverTest, TerminateBlanksTheDisplay)
{
    auto& display = AttachDisplay();
    StartHost();
    Init();
    Command("display 07 07", "BrlDisplay");
    ASSERT_TRUE(display.WaitForCells(Cells({7, 7})));
    EXPECT_EQ(BrlTerminate(), "BrlTerminate 0");
    EXPECT_TRUE(display.WaitForCells(Cells({})));
}

TEST_F(WineDriverTest, TerminateBeforeInitSendsNothingAndInitStillWorks)
{
    auto& display = AttachDisplay();
    StartHost();
    EXPECT_EQ(BrlTerminate(), "BrlTerminate 0");
    Settle();
    // Without a BrlInit before it, BrlTerminate has no open port, so not even a blanking frame
    // goes out.
    EXPECT_EQ(display.State().receivedBytes, 0u);
    EXPECT_EQ(Init(), 24u);
    EXPECT_TRUE(display.WaitForStartupCommands());
}

TEST_F(WineDriverTest, HostileArgumentsAreHarmless)
{
    auto& display = AttachDisplay();
    StartHost();
    Init();
    EXPECT_EQ(Command("display-null 24", "BrlDisplay"), "BrlDisplay 1");
    EXPECT_EQ(Command("display-count -5 01 02", "BrlDisplay"), "BrlDisplay 1");
    EXPECT_EQ(Command("display-count -2147483648 01", "BrlDisplay"), "BrlDisplay 1");
    // A count far beyond the image with one cell given: the display shows 05 and blanks after it.
    EXPECT_EQ(Command("display-count 100000 05", "BrlDisplay"), "BrlDisplay 1");
    ASSERT_TRUE(display.WaitForCells(Cells({5})));
    EXPECT_EQ(Command("status-null 4", "BrlDisplayStatus"), "BrlDisplayStatus 1");
    EXPECT_EQ(Command("status-count -1 01", "BrlDisplayStatus"), "BrlDisplayStatus 1");
    EXPECT_EQ(Command("status 01 02 03 04", "BrlDisplayStatus"), "BrlDisplayStatus 1");
    Command("display 06", "BrlDisplay");
    // The four status cells sent just before do not move the text: 06 stands in the first cell of
    // this display.
    EXPECT_TRUE(display.WaitForCells(Cells({6})));
    // The host still answers, so none of the calls above has brought its process down.
    EXPECT_TRUE(host.Sync());
}

TEST_F(WineDriverTest, ANullPortDescriptionStillAnswers)
{
    SetLogMode(1);
    StartHost();
    EXPECT_EQ(Command("init-null", "BrlInit"), "BrlInit 24");
    EXPECT_EQ(Command("display 01", "BrlDisplay"), "BrlDisplay 1");
    EXPECT_EQ(BrlTerminate(), "BrlTerminate 0");
    // The null description is logged as empty text: the line end follows directly after the space.
    EXPECT_NE(ReadLog().find("BrlInit: PortInfo: \r\n"), std::string::npos);
}

TEST_F(WineDriverTest, AMissingPortStillAnswersAndLogsTheOpenFailure)
{
    SetLogMode(1);
    StartHost();
    EXPECT_EQ(Init("NOPORT:9600,n,8,1"), 24u);
    EXPECT_EQ(Command("display 01", "BrlDisplay"), "BrlDisplay 1");
    EXPECT_EQ(BrlTerminate(), "BrlTerminate 0");
    std::string log = ReadLog();
    // The literal is split after \xD6 because a hex escape takes in every hex digit that follows,
    // and the two letters f would become part of it. The log holds the umlaut as a single byte.
    EXPECT_NE(log.find("\xD6"
                       "ffnen der Schnittstelle fehlgeschlagen nach 0 Sekunden Grund: "),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("SendBuffer Timeout TimeoutCount > MaxTimeoutCount Schnittstelle schliessen\r\n\r\n"),
              std::string::npos);
    EXPECT_NE(log.find("BrlInit: returns 24\r\n"), std::string::npos);
}

TEST_F(WineDriverTest, LogModeOffWritesNoLog)
{
    AttachDisplay();
    // The run without a settings file must come first, since the file written for the second run
    // stays in place.
    for (bool withIni : {false, true}) {
        if (withIni) SetLogMode(0);
        StartHost();
        Init();
        Command("display 01", "BrlDisplay");
        BrlTerminate();
        // Ends this host before the log is looked for, and lets the next pass start a new one.
        host.Close();
        EXPECT_FALSE(LogExists());
    }
}

TEST_F(WineDriverTest, LogModeFileWritesTimedLinesAndStartsAtTheNextInit)
{
    AttachDisplay();
    StartHost();
    Init();
    BrlTerminate();
    EXPECT_FALSE(LogExists());
    SetLogMode(1);  // read again by every BrlInit
    Init();
    BrlSleep(1);
    BrlTerminate();
    host.Close();
    std::string log = ReadLog();
    // The last part of the clock time is not padded, so one to three digits are accepted.
    std::regex firstLine(R"(^\d\d:\d\d:\d\d:\d{1,3} BrlInit: PortInfo: COM1:9600,n,8,1\r\n)");
    EXPECT_TRUE(std::regex_search(log, firstLine)) << log;
    // Only the presence of these lines is checked, not their order.
    for (const char* line : {"CPeltoBrailleDriver::Init PortInfo: COM1:9600,n,8,1\r\n",
                             "CBrailleSerialDevice::Init PortInfo: COM1:9600,n,8,1\r\n", "BrlInit: returns 24\r\n",
                             "BrlSleep: entry fGotoSleep: 1\r\n", "CBrailleDriver::Sleep GotoSleep\r\n",
                             "BrlSleep: returns 1\r\n", "BrlTerminate: returns 0\r\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line;
    // The tick differs from run to run, so it is matched as digits; an empty line follows this
    // entry.
    EXPECT_TRUE(std::regex_search(log, std::regex(R"(T:\d+ FreeWindow hThread: 0\r\n\r\n)"))) << log;
}

TEST_F(WineDriverTest, LogModeDebuggerWritesToTheDebuggerOutputOnly)
{
    AttachDisplay();
    SetLogMode(2);
    // Wine shows OutputDebugString on its debug channel, which goes to the stand-in's stderr.
    const char* saved = std::getenv("WINEDEBUG");
    // Copied because the text getenv points to may change with the setenv below.
    std::string previous = saved ? saved : "";
    setenv("WINEDEBUG", "-all,+debugstr", 1);
    StartHost();
    // The host took over the environment when it started, so the variable can be put back at once
    // and later tests are not affected. If it was unset before, it is now set but empty.
    setenv("WINEDEBUG", previous.c_str(), 1);
    Init();
    BrlTerminate();
    // Closed before reading, so that the host's error output is complete in the file.
    host.Close();
    EXPECT_FALSE(LogExists());
    std::ifstream in(folder + "/wine-stderr.log", std::ios::binary);
    std::string stderrText((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(stderrText.find("BrlInit: PortInfo: COM1:9600,n,8,1"), std::string::npos) << stderrText;
    EXPECT_NE(stderrText.find("BrlInit: returns 24"), std::string::npos);
}

}
