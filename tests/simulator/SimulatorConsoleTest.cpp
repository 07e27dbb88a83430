/*
 * Runs the simulator's console and its command line against a real port, checking both the bytes a
 * driver would read and the text a person would see. Command-line parsing is tested on its own
 * with tables of arguments. The console tests start a simulator, attach a console that writes to a
 * string stream, open the driver's port, and then compare each command's bytes with the expected
 * hex. Text is read last, because fetching it destroys the console. The final test runs the built
 * command through a shell instead.
 */
#include "BrailleText.h"
#include "DriverPort.h"
#include "SimulatorCommandLine.h"
#include "SimulatorConsole.h"
#include "SimulatorFixture.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>

using namespace displaysim;

namespace {

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The cell byte is added to U+2800 unchanged, so 0x3F gives U+283F and 0xFF gives U+28FF; no cells
// give an empty string.
TEST(BrailleText, IsU2800PlusTheCell)
{
    EXPECT_EQ(BrailleText({0x00, 0x01, 0x3F, 0x40, 0xFF}), "\u2800\u2801\u283F\u2840\u28FF");
    EXPECT_EQ(BrailleText({}), "");
}

struct CommandLineCase {
    std::vector<const char*> args;
    const char* error;  // part of the error; empty when the arguments are fine
    // Expected cell counts, compared only when no error is expected; the error cases just carry
    // zeros.
    int text;
    int status;
};

TEST(SimulatorCommandLine, ReadsLinkAndCellCounts)
{
    const CommandLineCase cases[] = {
        {{"--link", "/tmp/c1", "--model", "sru80drv"}, "", 80, 4},
        {{"--model", "ska24drv", "--link", "/tmp/c1"}, "", 24, 0},
        {{"--link", "/tmp/c1", "--cells", "12"}, "", 12, 0},
        {{"--link", "/tmp/c1", "--cells", "40", "--status", "4"}, "", 40, 4},
        {{"--model", "ska24drv"}, "--link PATH is missing", 0, 0},
        {{"--link", "/tmp/c1"}, "give --model NAME or --cells N", 0, 0},
        {{"--link", "/tmp/c1", "--status", "4"}, "give --model NAME or --cells N", 0, 0},
        {{"--link", "/tmp/c1", "--model", "ska24drv", "--cells", "4"}, "not both", 0, 0},
        {{"--link", "/tmp/c1", "--model", "nosuch"}, "unknown model \"nosuch\"", 0, 0},
        {{"--link", "/tmp/c1", "--cells", "x4"}, "--cells needs a number", 0, 0},
        {{"--link", "/tmp/c1", "--cells", "0"}, "cell counts", 0, 0},
        {{"--link", "/tmp/c1", "--cells", "300"}, "cell counts", 0, 0},
        {{"--link"}, "--link needs a value", 0, 0},
        {{"--link", "/tmp/c1", "--speed", "9600"}, "unknown option \"--speed\"", 0, 0},
        {{"--link", "/tmp/c1", "--model", "sru40drv", "--replay", "brldrv.log"}, "", 40, 0},
        {{"--link", "/tmp/c1", "--model", "slo64drv", "--replay", "brldrv.log"}, "", 64, 4},
        {{"--link", "/tmp/c1", "--model", "ska24drv", "--replay"}, "--replay needs a value", 0, 0},
    };
    for (const CommandLineCase& c : cases) {
        // Parse takes arguments as main does, so the program name goes first. No null pointer ends
        // this array; the count alone bounds it.
        std::vector<const char*> argv{"displaysim"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const SimulatorCommandLine parsed = SimulatorCommandLine::Parse(static_cast<int>(argv.size()), argv.data());
        // Names the case by its first two arguments; the case with a lone "--link" has no second
        // one to read.
        const std::string what = c.args.size() > 1 ? std::string(c.args[0]) + " " + c.args[1] : c.args[0];
        if (*c.error == '\0') {
            EXPECT_EQ(parsed.error, "") << what;
            EXPECT_EQ(parsed.config.textCells, c.text) << what;
            EXPECT_EQ(parsed.config.statusCells, c.status) << what;
            EXPECT_EQ(parsed.config.linkPath, "/tmp/c1") << what;
        } else {
            EXPECT_TRUE(Contains(parsed.error, c.error)) << what << ": " << parsed.error;
        }
    }
    const char* help[] = {"displaysim", "--help"};
    EXPECT_TRUE(SimulatorCommandLine::Parse(2, help).help);
}

// Adds a console to the simulator fixture. Tests create it after the simulator, as it holds on to
// the one it is given.
class ConsoleTest : public SimulatorFixture {
protected:
    void TearDown() override
    {
        console.reset();  // before the simulator it watches
        SimulatorFixture::TearDown();
    }

    // Ends the console for good: call it once, after the last Execute or ShowFrame.
    std::string Output()
    {
        console.reset();  // stops the frame display, so the text is complete
        return out.str();
    }
    // Declared before the console, so it is destroyed after it and the console never writes to a
    // dead stream.
    std::ostringstream out;
    std::unique_ptr<SimulatorConsole> console;
};

// A console line and the bytes it must put on the wire. The hex is spelled as HexBytes prints it,
// and its byte count also says how much to read.
struct ConsoleCase {
    const char* line;
    const char* sent;
};

TEST_F(ConsoleTest, CommandsSendWhatADisplaySends)
{
    DisplaySimulator& sim = Start(24, 0);  // three routing bitmap bytes
    console = std::make_unique<SimulatorConsole>(sim, out);
    DriverPort port(link);
    // Message 28 works inverted: pressing key 1 clears bit 0 and gives FE, releasing it gives FF.
    // Key 11 of message 33 is bit 10, 0x0400, sent high byte first. Route 9 is bit 0 of the second
    // bitmap byte, followed by an all-zero release. Cell 27 is 0x1B, so route27 has to double it.
    const ConsoleCase cases[] = {
        {"press 24 1", "1B 24 01"},
        {"release 24 1", "1B 24 00"},
        {"press 28 1", "1B 28 FE"},
        {"  release   0x28 1  ", "1B 28 FF"},
        {"press 33 11", "1B 33 04 00"},
        {"keys 34", "1B 34 00"},
        {"field 2c 1b00", "1B 2C 1B 1B 00"},
        {"field 24 FF", "1B 24 FF"},
        {"route 9", "1B 22 00 01 00 1B 22 00 00 00"},
        {"route27 27", "1B 27 1B 1B 1B 27 00"},
        {"raw 1b 24 0x01", "1B 24 01"},
    };
    for (const ConsoleCase& c : cases) {
        EXPECT_TRUE(console->Execute(c.line));
        // Reads exactly the expected number of bytes after each command, so a surplus byte would
        // shift into the next case and fail there.
        EXPECT_EQ(HexBytes(port.Read(Bytes(c.sent).size())), c.sent) << c.line;
    }
    const std::string text = Output();
    EXPECT_TRUE(Contains(text, "sent 1B 33 04 00")) << text;
    EXPECT_TRUE(Contains(text, "sent 1B 22 00 01 00\n")) << text;  // one line per frame
}

TEST_F(ConsoleTest, BadCommandsSendNothingAndSayWhy)
{
    DisplaySimulator& sim = Start(4, 0);
    console = std::make_unique<SimulatorConsole>(sim, out);
    DriverPort port(link);
    // Messages 22 and 27 carry routing and have their own commands, so press refuses 22. The route
    // limit of 88 is eleven bitmap bytes of eight cells, and it is quoted even though this display
    // has four cells.
    const std::pair<const char*, const char*> cases[] = {
        {"press 99 1", "MSG must be one of 24 28 2B 2C 33 34"},
        {"press 22 1", "MSG must be one of"},
        {"press 24 9", "KEY must be 1 to 8"},
        {"press 33 17", "KEY must be 1 to 16"},
        {"release 24", "usage: release MSG KEY"},
        {"keys", "usage: keys MSG"},
        {"field 24 100", "VALUE must be 00 to FF"},
        {"route 0", "route CELL (1 to 88)"},
        {"route 89", "route CELL (1 to 88)"},
        {"route27 256", "route27 CELL (1 to 255)"},
        {"raw", "usage: raw HEX..."},
        {"raw 1b 1g", "not \"1g\""},
        {"bogus", "unknown command \"bogus\""},
    };
    // A refused command still returns true, meaning the session goes on; quit is what returns
    // false.
    for (const auto& c : cases) EXPECT_TRUE(console->Execute(c.first)) << c.first;
    EXPECT_TRUE(console->Execute(""));
    // Nothing went out before this marker.
    ASSERT_TRUE(console->Execute("raw 7e"));
    // The port delivers bytes in order, so reading the marker first proves that none of the lines
    // above sent anything.
    EXPECT_EQ(HexBytes(port.Read(1)), "7E");
    const std::string text = Output();
    for (const auto& c : cases) EXPECT_TRUE(Contains(text, c.second)) << c.first << "\n" << text;
}

TEST_F(ConsoleTest, ModuleCommandsSendWhatAModularDisplaySends)
{
    // Start offers no choice of protocol, so the simulator is built here from an adjusted
    // configuration. With 64 text and 4 status cells it has modules 4181, 4190 and 4192.
    DisplayConfig config = Config(64, 4);
    config.protocol = DeviceProtocol::Module;
    simulator = std::make_unique<DisplaySimulator>(config);
    console = std::make_unique<SimulatorConsole>(*simulator, out);
    DriverPort port(link);
    // Types are accepted with or without 0x. A step count goes out as one two's complement byte,
    // so -3 becomes FD. As with route, mroute sends press and release together.
    const ConsoleCase cases[] = {
        {"module remove 4190", "1B 50 09 90 41 01 02 00 00 00 00 00"},
        {"module add 0x4190", "1B 50 09 90 41 01 02 00 00 00 00 01"},
        {"mdata 4190 02 00 1b", "1B 51 07 90 41 01 02 02 00 1B 1B"},
        {"mroute 64", "1B 51 13 81 41 01 01 08 00 00 00 00 00 00 00 00 00 00 00 00 00 80 "
                      "1B 51 13 81 41 01 01 08 00 00 00 00 00 00 00 00 00 00 00 00 00 00"},
        {"mstep 2 -3", "1B 51 13 81 41 01 01 01 00 00 00 FD 00 00 00 00 00 00 00 00 00 00"},
    };
    for (const ConsoleCase& c : cases) {
        EXPECT_TRUE(console->Execute(c.line));
        EXPECT_EQ(HexBytes(port.Read(Bytes(c.sent).size())), c.sent) << c.line;
    }
    // Limits follow this display: 64 routing cells, and step counters 0 to 2. Type 4180 is well
    // formed but not among its modules.
    const std::pair<const char*, const char*> bad[] = {
        {"module remove 4180", "the display has no module 4180"},
        {"module pull 4190", "usage: module add|remove TYPE"},
        {"mdata 4190", "usage: mdata TYPE HEX..."},
        {"mdata 4190 1g", "not \"1g\""},
        {"mroute 65", "routing cell 65 is not 1 to 64"},
        {"mstep 3 1", "step counter 3 is not 0 to 2"},
        {"mstep 0 x", "usage: mstep N COUNT"},
    };
    for (const auto& c : bad) EXPECT_TRUE(console->Execute(c.first)) << c.first;
    ASSERT_TRUE(console->Execute("raw 7e"));
    EXPECT_EQ(HexBytes(port.Read(1)), "7E");  // nothing else went out before it
    EXPECT_TRUE(console->Execute("modules"));
    ASSERT_TRUE(port.Write(Bytes("1B 51 0B 90 41 01 02 00 00 04 01 03 07 0F 1B 50 05 90 41 01 02 01")));
    // The acknowledgement is the last block written, so once it has been decoded the cells before
    // it have been too.
    ASSERT_TRUE(simulator->WaitForFrames(FrameKind::ModuleAck, 1));
    const std::string text = Output();
    for (const auto& c : bad) EXPECT_TRUE(Contains(text, c.second)) << c.first << "\n" << text;
    EXPECT_TRUE(Contains(text, "4192 serial 0301 plugged in\n")) << text;
    EXPECT_TRUE(Contains(text, "module 4190 serial 0201 cells \u2801\u2803\u2807\u280F")) << text;
    EXPECT_TRUE(Contains(text, "module 4190 serial 0201 acknowledged")) << text;
}

TEST_F(ConsoleTest, QuitHelpCellsStatsAndTheCable)
{
    DisplaySimulator& sim = Start(2, 1);
    console = std::make_unique<SimulatorConsole>(sim, out);
    DriverPort port(link);
    ASSERT_TRUE(port.Write(Bytes("1B 01 01 03 FF")));
    // Waits for the frame to be decoded; otherwise cells and stats could run before the bytes
    // arrive.
    ASSERT_TRUE(sim.WaitForCellFrames(1));
    EXPECT_TRUE(console->Execute("help"));
    EXPECT_TRUE(console->Execute("cells"));
    EXPECT_TRUE(console->Execute("stats"));
    EXPECT_TRUE(console->Execute("unplug"));
    // With the cable out the command is still accepted, and the console reports that nothing was
    // sent.
    EXPECT_TRUE(console->Execute("press 24 1"));
    EXPECT_TRUE(console->Execute("plug"));
    EXPECT_FALSE(console->Execute("quit"));
    const std::string text = Output();
    EXPECT_TRUE(Contains(text, SimulatorConsole::HelpText()));
    // The bar separates the two text cells from the status cell; the hex line below has no such
    // mark.
    EXPECT_TRUE(Contains(text, "\u2801\u2803 | \u28FF\n01 03 FF")) << text;
    // The five bytes are 1B 01 and the three cells.
    EXPECT_TRUE(Contains(text, "5 bytes received; cells 1;")) << text;
    EXPECT_TRUE(Contains(text, "unplugged: " + link)) << text;
    EXPECT_TRUE(Contains(text, "not sent: the display is unplugged")) << text;
    EXPECT_TRUE(Contains(text, "plugged: " + link + " -> /dev/pts/")) << text;
}

TEST_F(ConsoleTest, ShowsEachFrameAsBrailleAndHex)
{
    DisplaySimulator& sim = Start(2, 1);
    console = std::make_unique<SimulatorConsole>(sim, out);
    // Frames are handed to ShowFrame directly, so no driver port is needed and the payload can be
    // set apart from the wire bytes.
    DecodedFrame cells;
    cells.kind = FrameKind::Cells;
    cells.identifier = 0x01;
    cells.wire = Bytes("1B 01 1B 1B 07 80");
    // Three cells once the doubled 1B is undone: 1B and 07 are text, 80 is status. The braille
    // comes from these, the hex line from the wire bytes.
    cells.payload = Bytes("1B 07 80");
    console->ShowFrame(cells);
    DecodedFrame startup;
    startup.kind = FrameKind::Startup12;
    startup.wire = Bytes("1B 12 01 01");
    console->ShowFrame(startup);
    // Kind is left at its default, which is shown as unknown.
    DecodedFrame stray;
    stray.wire = Bytes("AA");
    console->ShowFrame(stray);
    const std::string text = Output();
    EXPECT_TRUE(Contains(text, "cells \u281B\u2807 | \u2880\n")) << text;
    EXPECT_TRUE(Contains(text, "1B 01 1B 1B 07 80\n")) << text;
    EXPECT_TRUE(Contains(text, "start-up command 1B 12 01 01")) << text;
    EXPECT_TRUE(Contains(text, "unknown: AA")) << text;
}

// The command as people run it: commands on standard input, frames on standard output.
TEST_F(ConsoleTest, CommandRunsUntilQuitAndRemovesItsLink)
{
    const std::string output = dir + "/out.txt";
    // A pipeline's exit status is that of its last command, so the check below sees the
    // simulator's result and not printf's.
    const std::string run = "printf 'stats\\nquit\\n' | " DISPLAYSIM_COMMAND " --link " + link
                            + " --cells 4 --status 2 >" + output + " 2>&1";
    EXPECT_EQ(std::system(run.c_str()), 0);
    std::ifstream in(output);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(Contains(text, "display: custom, 4 text + 2 status cells; " + link + " -> /dev/pts/")) << text;
    EXPECT_TRUE(Contains(text, "0 bytes received")) << text;
    struct stat st {};
    // lstat looks at the link itself, so a link left dangling would also be found; stat would miss
    // it.
    EXPECT_NE(lstat(link.c_str(), &st), 0);

    const std::string bad = std::string(DISPLAYSIM_COMMAND " --cells 4 >") + output + " 2>&1";
    const int status = std::system(bad.c_str());
    // std::system returns a wait status, which must be unpacked before the exit code can be
    // compared. A missing --link has to give 2.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2);
    // TearDown removes the directory with rmdir, which fails unless it is empty.
    unlink(output.c_str());
}

} // namespace
