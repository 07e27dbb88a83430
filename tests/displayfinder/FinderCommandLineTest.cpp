/*
 * Parses argument lists and checks either the options they give or the sentence that refuses them.
 * Parse comes first: its result tells whether the options count or the error text does. An object
 * can parse again, and the later result then replaces the earlier one. Cutting a port text down to
 * its name and checking such a name are static and need no parse.
 */
#include "FinderCommandLine.h"

#include <gtest/gtest.h>

namespace {

TEST(FinderCommandLine, TakesPortsSwitchesAndRefusesWhatItCannotUse)
{
    struct Case {
        std::vector<std::string> args;
        bool ok;
        // Port texts are kept as typed, with their case, prefix and line settings.
        std::vector<std::string> ports;
        bool all, query;
        int seconds;
        const char* error;
    } cases[] = {
        {{}, true, {}, false, false, 30, ""},
        {{"COM3"}, true, {"COM3"}, false, false, 30, ""},
        {{"com12:19200,n,8,1", "COM1", "--query"}, true, {"com12:19200,n,8,1", "COM1"}, false, true, 30, ""},
        {{"\\\\.\\COM10"}, true, {"\\\\.\\COM10"}, false, false, 30, ""},
        {{"--all", "--seconds", "5"}, true, {}, true, false, 5, ""},
        {{"--seconds", "0"}, false, {}, false, false, 30, "--seconds needs a number of seconds from 1 to 3600"},
        {{"--seconds"}, false, {}, false, false, 30, "--seconds needs a number of seconds from 1 to 3600"},
        {{"--seconds", "5x"}, false, {}, false, false, 30, "--seconds needs a number of seconds from 1 to 3600"},
        {{"COM0"}, false, {}, false, false, 30, "COM0 is no port name; port names are COM1 to COM255"},
        {{"COM256"}, false, {}, false, false, 30, "COM256 is no port name; port names are COM1 to COM255"},
        {{"LPT1"}, false, {}, false, false, 30, "LPT1 is no port name; port names are COM1 to COM255"},
        {{"--all", "COM1"}, false, {}, false, false, 30, "give either ports or --all, not both"},
        {{"--fast"}, false, {}, false, false, 30, "unknown option --fast"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.empty() ? std::string("(none)") : c.args.front());
        // A new parser for each row, so no option carries over from the row before.
        FinderCommandLine line;
        ASSERT_EQ(line.Parse(c.args), c.ok) << line.Error();
        EXPECT_EQ(line.Error(), c.error);
        // After a refusal only the message is checked; the option columns of such a row are not
        // compared.
        if (!c.ok) continue;
        EXPECT_EQ(line.Options().ports, c.ports);
        EXPECT_EQ(line.Options().all, c.all);
        EXPECT_EQ(line.Options().query, c.query);
        EXPECT_EQ(line.Options().seconds, c.seconds);
    }
}

TEST(FinderCommandLine, CollectTakesAnOptionalFolder)
{
    FinderCommandLine line;
    ASSERT_TRUE(line.Parse({"--collect", "C:\\Program Files (x86)\\Reader"}));
    EXPECT_TRUE(line.Options().collect);
    EXPECT_EQ(line.Options().collectFolder, "C:\\Program Files (x86)\\Reader");
    // A following switch is not taken as the folder, and the folder of the first parse is gone.
    ASSERT_TRUE(line.Parse({"--collect", "--query"}));
    EXPECT_TRUE(line.Options().collect);
    EXPECT_TRUE(line.Options().collectFolder.empty());
    EXPECT_TRUE(line.Options().query);
}

TEST(FinderCommandLine, PortNameOfAPortText)
{
    // The device prefix and everything from the colon on are dropped, and the rest is put in upper
    // case.
    EXPECT_EQ(FinderCommandLine::PortName("com3:9600,n,8,1"), "COM3");
    EXPECT_EQ(FinderCommandLine::PortName("\\\\.\\com12"), "COM12");
    EXPECT_TRUE(FinderCommandLine::IsPortName("COM255"));
    EXPECT_FALSE(FinderCommandLine::IsPortName("COM"));
    EXPECT_FALSE(FinderCommandLine::IsPortName("COM3X"));
}

} // namespace
