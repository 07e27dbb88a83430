/*
 * Runs a child program through a launcher with pipes on its input and output, and turns its output
 * into lines that callers wait for under a deadline. Start forks and wires the pipes; Send writes
 * commands; the line-reading methods all go through ReadOne, which cuts buffer_ into lines and
 * records each in transcript_. Lines a wait passes over land in collected_, from which
 * TakeCollected and TakeKeyLines remove them. pid_ above zero means a child is still to be reaped,
 * which Close does politely and Kill by force. TranslateToBraille is separate: it runs its own
 * short-lived child and touches no object state.
 */
#include "HostStubProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

#ifndef HOSTSTUB_DEFAULT_WIN64_BUILD_DIR
#define HOSTSTUB_DEFAULT_WIN64_BUILD_DIR "build/win64"
#endif
#ifndef HOSTSTUB_DEFAULT_DIST_ROOT
#define HOSTSTUB_DEFAULT_DIST_ROOT "dist"
#endif

namespace {

using Clock = std::chrono::steady_clock;

bool StartsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

// A variable that is set but empty counts as unset, so the fallback applies.
std::string EnvOr(const char* name, const char* fallback)
{
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : fallback;
}

// Time left for poll: 0 once the deadline has passed, so poll only checks and returns. The cap
// keeps the cast within int.
int MillisLeft(Clock::time_point deadline)
{
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return 0;
    return left > 1000000 ? 1000000 : static_cast<int>(left);
}

// A stand-in that is gone must not take the test process with it through SIGPIPE.
void IgnoreSigpipe()
{
    struct sigaction current {};
    // Only the default action is replaced; a handler the test program installed itself stays.
    if (sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL)
        signal(SIGPIPE, SIG_IGN);
}

} // namespace

HostStubProcess::~HostStubProcess()
{
    Kill();
}

bool HostStubProcess::Start(const std::vector<std::string>& args, const std::string& stderrLog,
                            const std::string& exe)
{
    error_.clear();
    if (Running()) {
        error_ = "already running";
        return false;
    }
    std::string program = exe.empty() ? HostStubPath() : exe;
    if (access(program.c_str(), R_OK) != 0) {
        error_ = "no " + program + " (is the Windows tree built?)";
        return false;
    }
    int errFd = open(stderrLog.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (errFd < 0) {
        error_ = "cannot open " + stderrLog + ": " + std::strerror(errno);
        return false;
    }
    int in[2] = {-1, -1}, out[2] = {-1, -1}, exec[2] = {-1, -1};
    // Close-on-exec keeps the spare pipe ends out of the launched program. If it inherited in[1],
    // it would hold its own input open and never see the end of it.
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(exec, O_CLOEXEC) != 0) {
        error_ = std::string("pipe: ") + std::strerror(errno);
        for (int fd : {errFd, in[0], in[1], out[0], out[1], exec[0], exec[1]})
            if (fd >= 0) close(fd);
        return false;
    }

    std::string launcher = EnvOr("WINE", "wine");
    std::vector<std::string> argvText{launcher, program};
    argvText.insert(argvText.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // These pointers refer into argvText, which must not change from here until execvp.
    for (std::string& arg : argvText) argv.push_back(&arg[0]);
    argv.push_back(nullptr);

    IgnoreSigpipe();
    pid_t pid = fork();
    if (pid == 0) {
        // Own process group: Kill() ends whatever the launcher became.
        setpgid(0, 0);
        // The copies made by dup2 do not carry close-on-exec, so only the three standard streams
        // survive the exec.
        dup2(in[0], STDIN_FILENO);
        dup2(out[1], STDOUT_FILENO);
        dup2(errFd, STDERR_FILENO);
        // An ignored signal stays ignored across exec, so the default is restored for the launched
        // program.
        signal(SIGPIPE, SIG_DFL);
        execvp(argv[0], argv.data());
        int code = errno;
        // Reached only when execvp failed: the parent reads this errno from the exec pipe. _exit
        // then skips the exit handlers and stdio buffers copied from the test process.
        ssize_t ignored = write(exec[1], &code, sizeof code);
        (void)ignored;
        _exit(127);
    }
    // Saved first, because the close calls below may overwrite errno.
    int forkErrno = errno;
    // The parent must drop the child's ends: with out[1] open it would never see the end of
    // output, and with exec[1] open the read below would block forever.
    close(in[0]);
    close(out[1]);
    close(exec[1]);
    close(errFd);
    if (pid < 0) {
        error_ = std::string("fork: ") + std::strerror(forkErrno);
        close(in[1]);
        close(out[0]);
        close(exec[0]);
        return false;
    }
    // Set on both sides of the fork, so the group exists whichever process runs first. Once the
    // child has exec'd this call fails, but by then the child has done it.
    setpgid(pid, pid);
    pid_ = pid;
    toChild_ = in[1];
    fromChild_ = out[0];
    outputEnded_ = false;
    buffer_.clear();

    // The exec pipe closes on a successful exec and carries errno otherwise.
    int execErrno = 0;
    ssize_t got;
    do {
        got = read(exec[0], &execErrno, sizeof execErrno);
    } while (got < 0 && errno == EINTR);
    close(exec[0]);
    // Bytes arrived, so the exec failed; Kill reaps the forked child and closes both pipes.
    if (got > 0) {
        error_ = "cannot start " + launcher + ": " + std::strerror(execErrno);
        Kill();
        return false;
    }
    // With a non-blocking descriptor, a read that finds nothing returns EAGAIN and ReadOne goes
    // back to its deadline instead of hanging.
    fcntl(fromChild_, F_SETFL, fcntl(fromChild_, F_GETFL) | O_NONBLOCK);
    return true;
}

bool HostStubProcess::Send(const std::string& line)
{
    if (toChild_ < 0) return false;
    std::string data = line + "\n";
    size_t done = 0;
    // A pipe may take only part of the data, so writing resumes at `done`. With SIGPIPE ignored, a
    // vanished reader shows up as a failed write.
    while (done < data.size()) {
        ssize_t n = write(toChild_, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

void HostStubProcess::CloseInput()
{
    if (toChild_ >= 0) close(toChild_);
    toChild_ = -1;
}

// Buffered text is served before the deadline is looked at, so even an expired deadline yields a
// line already read. With "a\r\nb" buffered, the first call gives "a"; "b" is held back until its
// newline comes or the output ends.
HostStubProcess::ReadResult HostStubProcess::ReadOne(Clock::time_point deadline, std::string& line)
{
    for (;;) {
        size_t end = buffer_.find('\n');
        if (end != std::string::npos || (outputEnded_ && !buffer_.empty())) {
            line = buffer_.substr(0, end);
            // Without a newline, `end` is npos: substr took the whole rest and the buffer is
            // emptied.
            buffer_.erase(0, end == std::string::npos ? std::string::npos : end + 1);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            transcript_.push_back(line);
            return ReadResult::Line;
        }
        if (outputEnded_ || fromChild_ < 0) return ReadResult::End;

        pollfd fd{fromChild_, POLLIN, 0};
        int ready = poll(&fd, 1, MillisLeft(deadline));
        if (ready < 0 && errno == EINTR) continue;
        if (ready == 0) return ReadResult::Timeout;
        char chunk[4096];
        ssize_t n = read(fromChild_, chunk, sizeof chunk);
        if (n > 0) {
            buffer_.append(chunk, static_cast<size_t>(n));
        } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
            // End of file or a real read error. The next turn of the loop hands out an
            // unterminated last line, if any, before End is reported.
            outputEnded_ = true;
        }
    }
}

std::optional<std::string> HostStubProcess::ReadLine(Millis timeout)
{
    std::string line;
    if (ReadOne(Clock::now() + timeout, line) != ReadResult::Line) return std::nullopt;
    return line;
}

std::string HostStubProcess::WaitForLine(const std::function<bool(const std::string&)>& match,
                                         Millis timeout)
{
    // One deadline covers the whole wait, so a steady flow of other lines cannot prolong it.
    Clock::time_point deadline = Clock::now() + timeout;
    for (;;) {
        std::string line;
        switch (ReadOne(deadline, line)) {
        case ReadResult::Line:
            if (match(line)) return line;
            collected_.push_back(line);
            break;
        case ReadResult::Timeout:
            return "<timeout waiting for a matching line>";
        case ReadResult::End:
            return "<end of output waiting for a matching line>";
        }
    }
}

std::string HostStubProcess::Expect(const std::string& prefix, Millis timeout)
{
    bool complaintsEndWait = !StartsWith(prefix, "error") && !StartsWith(prefix, "crash");
    std::string line = WaitForLine(
        [&](const std::string& candidate) {
            return StartsWith(candidate, prefix) ||
                   (complaintsEndWait &&
                    (StartsWith(candidate, "error ") || StartsWith(candidate, "crash ")));
        },
        timeout);
    // Swaps WaitForLine's general texts for ones naming the prefix; the literals must stay
    // identical to those returned there.
    if (line == "<timeout waiting for a matching line>") return "<timeout waiting for " + prefix + ">";
    if (line == "<end of output waiting for a matching line>")
        return "<end of output waiting for " + prefix + ">";
    return line;
}

bool HostStubProcess::Sync(Millis timeout)
{
    // A fresh number for each call keeps a late echo from an earlier, timed-out Sync from
    // matching. The first call sends "echo sync 1" and waits for exactly "sync 1".
    std::string marker = "sync " + std::to_string(++syncCount_);
    if (!Send("echo " + marker)) return false;
    return WaitForLine([&](const std::string& line) { return line == marker; }, timeout) == marker;
}

// True once there is no child left to wait for, with status -1 if waitpid failed; false on
// time-out, with the child still unreaped and left to the caller.
bool HostStubProcess::Reap(int& status, Millis timeout)
{
    Clock::time_point deadline = Clock::now() + timeout;
    for (;;) {
        pid_t done = waitpid(pid_, &status, WNOHANG);
        if (done == pid_) return true;
        if (done < 0 && errno != EINTR) {
            status = -1;
            return true;
        }
        if (Clock::now() >= deadline) return false;
        // Keep the pipe drained meanwhile: a stand-in blocked writing never exits.
        std::string line;
        // The 20 ms read also paces the waitpid polling. After the end of output ReadOne returns
        // at once, so the sleep takes over to avoid a busy loop.
        if (ReadOne(Clock::now() + Millis(20), line) == ReadResult::Line) collected_.push_back(line);
        else if (outputEnded_) std::this_thread::sleep_for(Millis(10));
    }
}

int HostStubProcess::Close(Millis timeout)
{
    if (!Running()) return -2;
    // The result does not matter: if the child is already gone, Reap still collects its exit
    // status.
    Send("quit");
    CloseInput();
    int status = 0;
    if (!Reap(status, timeout)) {
        Kill();
        return -1;
    }
    // Cleared as soon as the child is reaped, since the system may reuse the number and a later
    // Kill would hit another process.
    pid_ = -1;
    // What was printed before the exit. A Wine server started by this child could hold the
    // pipe open, so do not wait for its end.
    std::string line;
    while (ReadOne(Clock::now() + Millis(200), line) == ReadResult::Line) collected_.push_back(line);
    CloseFds();
    // Exit code 3 gives 3; death by a signal or a failed waitpid gives -1.
    if (status == -1 || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// May be called repeatedly: without a child it only closes whatever descriptors are left.
void HostStubProcess::Kill()
{
    if (pid_ > 0) {
        // The negative number addresses the process group; the second call reaches the child
        // itself should it not lead that group.
        kill(-pid_, SIGKILL);
        kill(pid_, SIGKILL);
        int status = 0;
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
    }
    CloseFds();
}

// Each descriptor becomes -1 once closed, so a repeated call cannot close a number since given to
// another file.
void HostStubProcess::CloseFds()
{
    CloseInput();
    if (fromChild_ >= 0) close(fromChild_);
    fromChild_ = -1;
}

std::vector<std::string> HostStubProcess::TakeCollected()
{
    std::vector<std::string> lines;
    lines.swap(collected_);
    return lines;
}

std::vector<std::string> HostStubProcess::TakeKeyLines()
{
    std::vector<std::string> keys;
    std::vector<std::string> rest;
    // Both lists keep the original order, and the lines that are not key callbacks stay collected.
    for (std::string& line : collected_) (StartsWith(line, "JFWKEYFUNC ") ? keys : rest).push_back(std::move(line));
    collected_.swap(rest);
    return keys;
}

// The Windows build under test: WINDOWS_BUILD_DIR and DIST_DIR when set (the 32-bit runs set
// them), else the 64-bit build.
std::string HostStubProcess::WindowsBuildDir()
{
    // The inner temporary string lives until the full expression ends, long enough for the outer
    // EnvOr to copy from it.
    return EnvOr("WINDOWS_BUILD_DIR", EnvOr("WIN64_BUILD_DIR", HOSTSTUB_DEFAULT_WIN64_BUILD_DIR).c_str());
}

std::string HostStubProcess::HostStubPath()
{
    return WindowsBuildDir() + "/tools/hoststub/hoststub.exe";
}

std::string HostStubProcess::ProbeDriverPath()
{
    return WindowsBuildDir() + "/tools/hoststub/hoststubprobe.kvd";
}

std::string HostStubProcess::DriverPath(const std::string& model)
{
    // DIST_DIR is used as it stands; "/win64" is added only to DIST_ROOT or its default.
    return EnvOr("DIST_DIR", (EnvOr("DIST_ROOT", HOSTSTUB_DEFAULT_DIST_ROOT) + "/win64").c_str()) + "/" + model +
           ".kvd";
}

std::string HostStubProcess::WinePath(const std::string& unixPath)
{
    std::string path = unixPath;
    if (path.empty() || path[0] != '/') {
        char cwd[4096];
        if (getcwd(cwd, sizeof cwd) != nullptr) path = std::string(cwd) + "/" + path;
    }
    for (char& c : path)
        if (c == '/') c = '\\';
    return "Z:" + path;
}

std::optional<std::string> HostStubProcess::TranslateToBraille(const std::string& letters,
                                                               const std::string& tables)
{
    int in[2] = {-1, -1}, out[2] = {-1, -1};
    if (pipe2(in, O_CLOEXEC) != 0) return std::nullopt;
    if (pipe2(out, O_CLOEXEC) != 0) {
        close(in[0]);
        close(in[1]);
        return std::nullopt;
    }
    std::string tableArg = tables;
    char program[] = "lou_translate";
    char forward[] = "--forward";
    char* argv[] = {program, forward, &tableArg[0], nullptr};
    IgnoreSigpipe();
    pid_t pid = fork();
    if (pid == 0) {
        dup2(in[0], STDIN_FILENO);
        dup2(out[1], STDOUT_FILENO);
        int devNull = open("/dev/null", O_WRONLY);
        if (devNull >= 0) dup2(devNull, STDERR_FILENO);
        execvp(argv[0], argv);
        // A missing program ends as exit code 127, which the status check below turns into no
        // result.
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    if (pid < 0) {
        close(in[1]);
        close(out[0]);
        return std::nullopt;
    }
    // Small texts: the whole input fits the pipe, so write first, then read.
    std::string input = letters + "\n";
    ssize_t ignored = write(in[1], input.data(), input.size());
    (void)ignored;
    // Ends the translator's input; otherwise it would wait for more text while the loop below
    // waits for its output.
    close(in[1]);
    std::string output;
    char chunk[4096];
    ssize_t n;
    // Reads to the end before waitpid, so the child cannot be stuck on a full pipe while the
    // parent waits for its exit.
    while ((n = read(out[0], chunk, sizeof chunk)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0) output.append(chunk, static_cast<size_t>(n));
    close(out[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || output.empty()) return std::nullopt;
    while (!output.empty() && (output.back() == '\n' || output.back() == '\r')) output.pop_back();
    return output;
}
