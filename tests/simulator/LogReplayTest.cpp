// Replaying a driver's byte log: the display's reads go out at their place in the exchange,
// the driver's writes are compared with the log, and the replay ends with a verdict.
#include "DriverPort.h"
#include "LogReplay.h"
#include "SimulatorFixture.h"

#include <future>
#include <sstream>

using namespace displaysim;
using namespace std::chrono_literals;

namespace {

// What the stand-in driver does, in order: write bytes, or read a number of bytes.
struct Step {
    // Selects which field below counts: hex when true, the number of bytes when false.
    bool write;
    std::string hex;  // to write
    std::size_t read; // bytes to read
};
Step Writes(const std::string& hex)
{
    return {true, hex, 0};
}
Step Reads(std::size_t count)
{
    return {false, "", count};
}

struct ReplayCase {
    const char* what;
    std::vector<const char*> log; // lines without their time prefix
    std::vector<Step> driver;
    // Compared only up to its own length; whether it begins with "same" also decides what the
    // result's flag must be.
    std::string verdict; // its beginning
    std::string read;    // all the driver read
};

class LogReplayTest : public SimulatorFixture {
protected:
    // Plays the log against a simulator that is already started, while a second thread acts as the
    // driver. Each side waits for the other's bytes, so one after the other they would only time
    // out. All that the driver got is returned in read.
    LogReplay::Result Run(const ReplayCase& c, std::string& read)
    {
        std::ostringstream text;
        // Each entry becomes one line, so the line number in a verdict counts from 1 through all
        // entries of log, plain text lines included.
        for (const char* line : c.log) text << "12:00:00:1 " << line << "\r\n";
        std::istringstream in(text.str());
        const LogReplay replay = LogReplay::Read(in);
        auto driver = std::async(std::launch::async, [&] {
            DriverPort port(link);
            std::vector<uint8_t> got;
            for (const Step& step : c.driver) {
                if (step.write) {
                    port.Write(Bytes(step.hex));
                } else {
                    // A time-out does not stop the script; the missing bytes show up when read is
                    // compared.
                    std::vector<uint8_t> part = port.Read(step.read, 3s);
                    got.insert(got.end(), part.begin(), part.end());
                }
            }
            // Nothing more comes than the log's reads.
            std::vector<uint8_t> more = port.Read(1, 200ms);
            // A surplus byte from the display joins the result and fails the comparison.
            got.insert(got.end(), more.begin(), more.end());
            return got;
        });
        LogReplay::Waits waits;
        // This limit and the next appear in the expected verdicts as "within 3 s" and "within 1
        // s", so changing them means changing those texts.
        waits.forStart = 3s;
        waits.forDriver = 1s;
        waits.maxPause = 0ms;
        LogReplay::Result result = replay.Play(*simulator, waits);
        // Waits for the driver thread, which uses c by reference, before this method returns.
        read = HexBytes(driver.get());
        return result;
    }
};

TEST_F(LogReplayTest, EndsWithSameOrTheFirstDifference)
{
    // A "same" verdict counts the sent lines only: the first case has three, next to two reads. A
    // masked byte, --, accepts whatever the driver writes there, such as 41 42. Until the first
    // sent line of a session turns up, other bytes are passed over: 1B 06 is no difference at once
    // but only when the 3 s are up, and 1B 01 00 00 before the second session does no harm. After
    // a difference no more reads go out, so the second case expects none.
    const ReplayCase cases[] = {
        {"the driver sends what the log says",
         {"BrlInit: PortInfo: COM1", "T:100 sent 2: 1B 05", "T:101 sent 4: 1B 01 -- --", "T:150 read 3: 1B 24 01",
          "JFW Key 1 pressed", "T:160 read 3: 1B 24 00", "T:170 sent 4: 1B 01 -- --"},
         {Writes("1B 05"), Writes("1B 01 41 42"), Reads(6), Writes("1B 01 00 1B 1B")},
         "same: 3 lines",
         "1B 24 01 1B 24 00"},
        {"a byte differs",
         {"BrlInit: PortInfo: COM1", "T:100 sent 2: 1B 05", "T:101 sent 4: 1B 12 01 01", "T:150 read 3: 1B 24 01"},
         {Writes("1B 05"), Writes("1B 12 01 02")},
         "differs at line 3: the log has sent 1B 12 01 01, the driver sent 1B 12 01 02",
         ""},
        {"the driver stops sending",
         {"BrlInit: PortInfo: COM1", "T:100 sent 2: 1B 05", "T:150 read 3: 1B 24 01", "T:170 sent 3: 1B 01 --"},
         {Writes("1B 05"), Reads(3), Writes("1B")},
         "differs at line 4: the log has sent 1B 01 --, the driver sent 1B and no more within 1 s",
         "1B 24 01"},
        {"the driver never starts",
         {"BrlInit: PortInfo: COM1", "T:100 sent 2: 1B 05", "T:150 read 3: 1B 24 01"},
         {Writes("1B 06")},
         "differs at line 2: the log has sent 1B 05, the driver sent 1B 06 and not this within 3 s",
         ""},
        {"left-out chord bytes go out as 00",
         {"BrlInit: PortInfo: COM1", "T:100 sent 2: 1B 05", "T:150 read 3: 1B 2B --", "T:150 read 4: 1B 33 -- --"},
         {Writes("1B 05"), Reads(7)},
         "same",
         "1B 2B 00 1B 33 00 00"},
        {"each session starts over where the driver starts again",
         {"BrlInit: PortInfo: COM1", "T:100 sent 2: 1B 05", "T:150 read 3: 1B 24 01", "BrlTerminate",
          "BrlInit: PortInfo: COM1", "T:900 sent 2: 1B 05", "T:950 read 3: 1B 24 00"},
         {Writes("1B 05"), Reads(3), Writes("1B 01 00 00"), Writes("1B 05"), Reads(3)},
         "same: 2 lines",
         "1B 24 01 1B 24 00"},
        {"a byte log stopped at its limit is compared up to there",
         {"BrlInit: PortInfo: COM1", "T:100 sent 2: 1B 05", "T:150 read 3: 1B 24 01",
          "T:160 byte log stopped: the log file has reached 100 bytes; empty brldrv.log and restart braille to log "
          "more",
          "T:170 sent 2: 1B 99", "T:180 read 3: 1B 24 00"},
         {Writes("1B 05"), Reads(3), Writes("1B 01 07")},
         "same: 1 lines",
         "1B 24 01"},
    };
    for (const ReplayCase& c : cases) {
        // Each case gets a new simulator and line, so no bytes left over from one can reach the
        // next.
        Start(4, 0);
        std::string read;
        LogReplay::Result result = Run(c, read);
        EXPECT_EQ(result.verdict.substr(0, c.verdict.size()), c.verdict) << c.what << ": " << result.verdict;
        EXPECT_EQ(result.same, c.verdict.rfind("same", 0) == 0) << c.what;
        EXPECT_EQ(read, c.read) << c.what;
        simulator.reset();
    }
}

TEST_F(LogReplayTest, ModularDisplayAnswersOnlyWithTheLog)
{
    DisplayConfig config = DisplayConfig::ForModel("slo64drv", link);
    simulator = std::make_unique<DisplaySimulator>(config);
    // Done before the driver connects. An answer of the simulator's own to the first query would
    // mix with the 12 bytes from the log.
    simulator->SetModuleAnswers(false);
    // Four sent lines give the count in the verdict. The last one is masked throughout, so the
    // driver's 01 02 03 04 matches by its length alone.
    const ReplayCase c{"modular",
                       {"BrlInit: PortInfo: COM1", "T:100 sent 8: 1B 50 05 00 00 00 00 04",
                        "T:120 read 12: 1B 50 09 90 41 01 02 00 00 00 00 01", "T:121 sent 8: 1B 50 05 90 41 01 02 01",
                        "T:122 sent 10: 1B 51 0B 90 41 01 02 00 00 04", "T:122 sent 4: -- -- -- --"},
                       {Writes("1B 50 05 00 00 00 00 04"), Reads(12), Writes("1B 50 05 90 41 01 02 01"),
                        Writes("1B 51 0B 90 41 01 02 00 00 04"), Writes("01 02 03 04")},
                       "same: 4 lines",
                       "1B 50 09 90 41 01 02 00 00 00 00 01"};
    std::string read;
    LogReplay::Result result = Run(c, read);
    EXPECT_EQ(result.verdict.substr(0, c.verdict.size()), c.verdict) << result.verdict;
    EXPECT_EQ(read, c.read); // no module of the simulator's own answered the query
}

}
