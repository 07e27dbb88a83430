#pragma once
// Drives hoststub.exe under Wine from a native test: starts `wine hoststub.exe [args]`
// with pipes on its standard input and output, sends command lines and reads result
// lines with time-outs. Wine's own noise on standard error goes to a log file or nowhere.
//
//   HostStubProcess host;
//   ASSERT_TRUE(host.Start({HostStubProcess::DriverPath("ska24drv")})) << host.Error();
//   EXPECT_EQ(host.Expect("load"), "load ok");
//   host.Send("init COM1");
//   EXPECT_EQ(host.Expect("BrlInit"), "BrlInit 24");
//   EXPECT_EQ(host.Close(), 0);

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class HostStubProcess {
public:
    using Millis = std::chrono::milliseconds;
    // Generous: a Wine program takes about 1.5 s to start on an idle machine.
    static constexpr Millis kDefaultTimeout{20000};

    HostStubProcess() = default;
    ~HostStubProcess(); // never leaves the child running
    HostStubProcess(const HostStubProcess&) = delete;
    HostStubProcess& operator=(const HostStubProcess&) = delete;

    // Starts `wine <exe> args...` (the launcher is $WINE if set); `exe` defaults to
    // HostStubPath(). False, with Error() telling why, when nothing was started.
    bool Start(const std::vector<std::string>& args = {}, const std::string& stderrLog = "/dev/null",
               const std::string& exe = "");

    // One command line; false when the stand-in no longer reads.
    bool Send(const std::string& line);
    // End of input: the stand-in finishes what it has and exits.
    void CloseInput();

    // The next output line; nothing on time-out or end of output.
    std::optional<std::string> ReadLine(Millis timeout = kDefaultTimeout);

    // Reads until a line starts with `prefix` and returns it. Lines read on the way are
    // kept in Collected() (key callbacks, for instance). An "error ..." or "crash ..." line
    // ends the wait early and is returned, unless `prefix` asks for it, so a test shows the
    // stand-in's complaint instead of timing out. On time-out or end of output the result
    // is "<timeout waiting for PREFIX>" or "<end of output waiting for PREFIX>".
    std::string Expect(const std::string& prefix, Millis timeout = kDefaultTimeout);

    // Reads until `match` accepts a line and returns it; others go to Collected(). On
    // time-out or end of output: "<timeout ...>" or "<end of output ...>" as above.
    std::string WaitForLine(const std::function<bool(const std::string&)>& match,
                            Millis timeout = kDefaultTimeout);

    // Round trip through the stand-in's queue: every earlier command has been executed and
    // its output read (and collected) when this returns true.
    bool Sync(Millis timeout = kDefaultTimeout);

    // Sends `quit`, ends the input and waits for the exit; kills the child on time-out.
    // The exit code, -1 when it had to be killed or died of a signal, -2 when not running.
    // Lines printed before the exit are added to Collected().
    int Close(Millis timeout = kDefaultTimeout);

    // Ends the child at once (its whole process group) and reaps it.
    void Kill();

    bool Running() const { return pid_ > 0; }
    pid_t Pid() const { return pid_; }
    const std::string& Error() const { return error_; }

    // Lines passed over by Expect, WaitForLine, Sync and Close, oldest first.
    const std::vector<std::string>& Collected() const { return collected_; }
    std::vector<std::string> TakeCollected();
    // The collected key callback lines ("JFWKEYFUNC 0x... n"), taken out of Collected().
    std::vector<std::string> TakeKeyLines();
    // Every line read since Start, for failure messages.
    const std::vector<std::string>& Transcript() const { return transcript_; }

    // The Windows build tree under test: $WINDOWS_BUILD_DIR, else $WIN64_BUILD_DIR
    static std::string WindowsBuildDir();
    // <WindowsBuildDir>/tools/hoststub/hoststub.exe
    static std::string HostStubPath();
    // <WindowsBuildDir>/tools/hoststub/hoststubprobe.kvd, the stand-in's own test driver
    static std::string ProbeDriverPath();
    // $DIST_DIR/<model>.kvd, else $DIST_ROOT/win64/<model>.kvd
    static std::string DriverPath(const std::string& model);
    // /a/b -> Z:\a\b (relative paths are taken from the current directory first)
    static std::string WinePath(const std::string& unixPath);
    // Letters to Unicode braille for the `text` command, through liblouis's lou_translate
    // with these tables; nothing when the translation fails. The final newline is dropped.
    static std::optional<std::string> TranslateToBraille(
        const std::string& letters, const std::string& tables = "unicode.dis,en-us-g1.ctb");

private:
    enum class ReadResult { Line, Timeout, End };
    ReadResult ReadOne(std::chrono::steady_clock::time_point deadline, std::string& line);
    bool Reap(int& status, Millis timeout);
    void CloseFds();

    pid_t pid_ = -1;
    int toChild_ = -1;
    int fromChild_ = -1;
    bool outputEnded_ = false;
    std::string buffer_;
    std::string error_;
    unsigned syncCount_ = 0;
    std::vector<std::string> collected_;
    std::vector<std::string> transcript_;
};
