// hoststub.exe under Wine without a driver, through the client library: the command
// loop, its error lines, script input and the client's handling of the child process.

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstdlib>
#include <optional>
#include <fstream>
#include <string>
#include <vector>

#include "ExpectAnswers.h"
#include "HostStubProcess.h"

namespace {

// Each entry pairs a line sent with the complete answer wanted for it; an empty list means that
// the line gives no answer. The commands that need a driver still check their arguments first:
// `display 01 zz` complains about zz, not about the missing driver.
TEST(HostStubSmoke, AnswersEveryCommandWithoutADriver)
{
    HostStubProcess host;
    ASSERT_TRUE(host.Start()) << host.Error();
    // The program is a Windows one, so the path goes in as `Z:\nonexistent\none.kvd`.
    const std::string missing = HostStubProcess::WinePath("/nonexistent/none.kvd");
    ExpectAnswers(host, {
        {"echo hello there", {"hello there"}},
        {"frobnicate 1 2", {"error unknown command frobnicate"}},
        {"# a comment, no answer", {}},
        {"", {}},
        {"load " + missing,
         {"load failed 126: no such file: check the folder and the name (Windows may hide the extension .kvd)"}},
        // A DLL without the eight exports is not taken as a driver.
        {"load kernel32.dll",
         {"error missing export BrlInit", "load failed 127: not a braille display driver (an export is missing)"}},
        {"display 01 02", {"error no driver loaded"}},
        {"init COM1", {"error no driver loaded"}},
        {"unload", {"error no driver loaded"}},
        {"display 01 zz", {"error bad hex zz"}},
        {"power 4", {"power 4 nowindow"}},
        {"wait 100", {"wait done"}},
        {"keycount", {"keycount 0"}},
        {"echo end", {"end"}},
    });
    ASSERT_TRUE(host.Sync());
    // The streamed front() is evaluated only when the check fails, so it is not called on an empty
    // collection.
    EXPECT_TRUE(host.Collected().empty()) << "unexpected line: " << host.Collected().front();
    EXPECT_EQ(host.Close(), 1); // a driver did not load
}

// The driver of the other build (32 or 64 bits) is named as such, and the run fails.
TEST(HostStubSmoke, TheOtherBuildOfADriverIsNamedAndTheRunFails)
{
    // The build under test decides which one is foreign: with win64 and a root of /work/dist, the
    // other driver is /work/dist/win32/ska24drv.kvd. A value other than win64 counts as 32-bit.
    const char* build = std::getenv("WINDOWS_BUILD");
    const char* dist = std::getenv("DIST_ROOT");
    if (!build || !dist) GTEST_SKIP() << "WINDOWS_BUILD and DIST_ROOT name the builds";
    const bool win64 = std::string(build) == "win64";
    const std::string other = std::string(dist) + (win64 ? "/win32" : "/win64") + "/ska24drv.kvd";
    if (access(other.c_str(), R_OK) != 0) GTEST_SKIP() << other << " is not built";
    HostStubProcess host;
    // The driver is an argument of the program here, so its load line comes without a command
    // being sent.
    ASSERT_TRUE(host.Start({other})) << host.Error();
    const std::string own = win64 ? "64" : "32", theirs = win64 ? "32" : "64";
    EXPECT_EQ(host.Expect("load"), "load failed 193: this is the " + theirs +
                                       "-bit build of the driver and hoststub.exe is " + own +
                                       "-bit: take both from the same package, the one of the screen reader's bits");
    EXPECT_EQ(host.Close(), 1);
}

// Someone trying a driver by hand finds the commands in the program itself.
TEST(HostStubSmoke, HelpListsTheCommandsAndTheUsageNamesIt)
{
    HostStubProcess host;
    ASSERT_TRUE(host.Start()) << host.Error();
    host.Send("help");
    EXPECT_EQ(host.ReadLine().value_or(""),
              "commands, one a line; each answers with a line, keys come as JFWKEYFUNC lines:");
    std::vector<std::string> listed;
    // Takes the first word of each indented line: in `  init PORT` the next space is at 6, and 6 -
    // 2 gives the four letters of init. A line without a second space is taken to its end, since
    // substr cuts the length to what is there. The loop must stop at the last command, because the
    // program then waits for input and another ReadLine would have nothing to read.
    for (std::optional<std::string> line; (line = host.ReadLine()) && line->rfind("  ", 0) == 0;) {
        listed.push_back(line->substr(2, line->find(' ', 2) - 2));
        if (listed.back() == "timer-cost") break; // the last
    }
    // A sample of the names is enough; the descriptions beside them can change without breaking
    // the test.
    for (const char* command :
         {"init", "text", "display", "status", "sleep", "timer-every", "wait", "terminate", "quit"})
        EXPECT_NE(std::find(listed.begin(), listed.end(), command), listed.end()) << command;
    EXPECT_EQ(host.Close(), 0);

    HostStubProcess usage;
    ASSERT_TRUE(usage.Start({"--help"})) << usage.Error();
    // No command is sent to this second process; its output is read until ReadLine has no more
    // lines.
    std::string text;
    while (std::optional<std::string> line = usage.ReadLine()) text += *line + "\n";
    EXPECT_NE(text.find("Type help for the commands."), std::string::npos) << text;
    EXPECT_EQ(text.find("README"), std::string::npos) << text;
    EXPECT_EQ(usage.Close(), 0);
}

TEST(HostStubSmoke, RunsAScriptAndExitsAtItsEnd)
{
    std::string script = ::testing::TempDir() + "hoststub-smoke-script.txt";
    {
        // The inner scope closes the stream, so the whole script is on disk before the program
        // opens it.
        std::ofstream out(script);
        out << "echo first\r\nwait 10\n# comment\nbogus\necho last"; // no final newline
    }
    HostStubProcess host;
    ASSERT_TRUE(host.Start({"--script", script})) << host.Error();
    // The comment line gives no answer, and the unknown command neither stops the script nor
    // changes the exit code: `last` still comes and the run ends with 0.
    for (const char* expected : {"first", "wait done", "error unknown command bogus", "last"})
        EXPECT_EQ(host.ReadLine().value_or("<nothing>"), expected);
    EXPECT_EQ(host.Close(), 0);
    EXPECT_TRUE(host.Collected().empty());
    std::remove(script.c_str());
}

TEST(HostStubSmoke, MissingScriptIsReportedAndEndsTheRun)
{
    HostStubProcess host;
    ASSERT_TRUE(host.Start({"--script", "/nonexistent/script.txt"})) << host.Error();
    EXPECT_EQ(host.Expect("error"), "error cannot open script /nonexistent/script.txt 3");
    // 2 sets a script that cannot be opened apart from a driver that did not load, which gives 1.
    EXPECT_EQ(host.Close(), 2);
}

TEST(HostStubSmoke, EndOfInputEndsTheRun)
{
    HostStubProcess host;
    ASSERT_TRUE(host.Start()) << host.Error();
    host.Send("echo only");
    // Once the input is closed no `quit` can reach the program, so the exit code 0 below comes
    // from the end of input. The echo sent before must still be answered.
    host.CloseInput();
    EXPECT_EQ(host.Expect("only"), "only");
    EXPECT_EQ(host.Close(), 0);
}

TEST(HostStubClient, KillsAStandInThatDoesNotQuit)
{
    HostStubProcess host;
    ASSERT_TRUE(host.Start()) << host.Error();
    ASSERT_TRUE(host.Sync());
    // Kept now for the check after Close, when the process should be gone.
    pid_t pid = host.Pid();
    host.Send("wait 600000"); // `quit` stays queued behind this
    // The wait lasts ten minutes and Close allows 1.5 seconds, so the process has to be killed; -1
    // stands for the missing exit code.
    EXPECT_EQ(host.Close(std::chrono::milliseconds(1500)), -1);
    EXPECT_FALSE(host.Running());
    // Signal 0 sends nothing and only asks whether the process exists. A killed child that nobody
    // has waited for would still count as existing, so ESRCH also proves that the client reaped
    // it.
    EXPECT_EQ(kill(pid, 0), -1);
    EXPECT_EQ(errno, ESRCH);
}

TEST(HostStubClient, ReportsWhatCannotBeStarted)
{
    HostStubProcess host;
    EXPECT_FALSE(host.Start({}, "/dev/null", "/nonexistent/hoststub.exe"));
    EXPECT_NE(host.Error().find("/nonexistent/hoststub.exe"), std::string::npos);
    EXPECT_FALSE(host.Running());

    // The launcher of the run (the 32-bit runs set one) comes back for the later tests.
    const char* launcher = std::getenv("WINE");
    // A copy is needed, because the pointer from getenv may no longer be valid after setenv.
    std::string saved = launcher != nullptr ? launcher : "";
    setenv("WINE", "/nonexistent/wine", 1);
    // The result is only stored here and checked after WINE is restored, so a failure cannot leave
    // the wrong launcher to later tests. A variable that was unset is unset again, not left empty.
    bool started = host.Start();
    if (launcher != nullptr) setenv("WINE", saved.c_str(), 1);
    else unsetenv("WINE");
    EXPECT_FALSE(started);
    EXPECT_NE(host.Error().find("/nonexistent/wine"), std::string::npos) << host.Error();
    EXPECT_FALSE(host.Running());
}

TEST(HostStubClient, WinePaths)
{
    EXPECT_EQ(HostStubProcess::WinePath("/work/dist/win64/a.kvd"), "Z:\\work\\dist\\win64\\a.kvd");
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    // A relative path is resolved against the current folder: in /work, x.txt becomes
    // `Z:\work\x.txt`.
    EXPECT_EQ(HostStubProcess::WinePath("x.txt"), HostStubProcess::WinePath(std::string(cwd) + "/x.txt"));
}

TEST(HostStubClient, TranslatesLettersToBraille)
{
    // Capital sign, h e l l o, blank cell, w o r l d.
    EXPECT_EQ(HostStubProcess::TranslateToBraille("Hello world").value_or("<failed>"),
              "\u2820\u2813\u2811\u2807\u2807\u2815\u2800\u283A\u2815\u2817\u2807\u2819");
    // A table that cannot be used gives an empty result, not the untranslated text.
    EXPECT_FALSE(HostStubProcess::TranslateToBraille("x", "no-such-table.ctb"));
}

} // namespace
