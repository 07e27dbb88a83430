/*
 * Plays the display's end of a serial line on a pseudo-terminal. Plug opens the terminal, points
 * the link at it and starts a reader thread, whose bytes go through Receive to the decoder and
 * then to Record, Answer and Notify; the sending methods build a frame and hand it to WriteLocked.
 * cableMutex orders plugging and unplugging, lineMutex guards the terminal, keys and modules,
 * stateMutex the decoder, logs and counters. Where these nest, they are taken in that order. The
 * reader takes the last two itself, so it must be joined with neither held.
 */
#include "DisplaySimulator.h"

#include "DeviceLink.h"
#include "LineTiming.h"
#include "ModuleOutputDecoder.h"
#include "MonotonicClock.h"
#include "PseudoTerminal.h"
#include "SornOutputDecoder.h"

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace displaysim {

namespace {
constexpr int kWriteTimeoutMs = 2000;
constexpr int kHangUpRetryMs = 20;

std::unique_ptr<OutputDecoder> MakeDecoder(const DisplayConfig& config)
{
    switch (config.protocol) {
    case DeviceProtocol::Sorn: return std::make_unique<SornOutputDecoder>(config.TotalCells());
    case DeviceProtocol::Module: return std::make_unique<ModuleOutputDecoder>();
    }
    throw std::invalid_argument("unknown protocol");
}

const DisplayConfig& Validated(const DisplayConfig& config)
{
    config.Validate();
    // The decoder and the modules are built here once and thrown away, so that an exception from
    // their constructors comes before a terminal is opened or the link is touched.
    MakeDecoder(config);
    if (config.protocol == DeviceProtocol::Module) ModularDisplay check(config.textCells);
    return config;
}

template <typename T>
void Append(std::deque<T>& log, T entry, std::size_t capacity)
{
    // With capacity 0 nothing is logged; without this return, pop_front would run on an empty log.
    if (capacity == 0) return;
    if (log.size() == capacity) log.pop_front();
    log.push_back(std::move(entry));
}
} // namespace

DisplaySimulator::DisplaySimulator(DisplayConfig configuration)
    : config(Validated(configuration)),
      link(std::make_unique<DeviceLink>(config.linkPath)),
      keys(config.RoutingBitmapBytes())
{
    state.cells.assign(static_cast<std::size_t>(config.TotalCells()), 0);
    if (config.protocol == DeviceProtocol::Module) modular = std::make_unique<ModularDisplay>(config.textCells);
    // Comes last, because the reader thread it starts uses the cells and modules set up above.
    Plug();
}

DisplaySimulator::~DisplaySimulator()
{
    std::lock_guard<std::mutex> cable(cableMutex);
    std::unique_ptr<PseudoTerminal> closing;
    {
        std::lock_guard<std::mutex> line(lineMutex);
        // Taking the terminal away under the lock makes later sends fail, but it stays open in
        // "closing" because the reader is still using its descriptor. It may be closed only after
        // StopReader has joined the thread.
        closing = std::move(pty);
    }
    StopReader();
    closing.reset();
    link.reset();
}

std::string DisplaySimulator::SlavePath() const
{
    std::lock_guard<std::mutex> line(lineMutex);
    return pty ? pty->SlavePath() : std::string();
}

bool DisplaySimulator::IsPlugged() const
{
    std::lock_guard<std::mutex> line(lineMutex);
    return pty != nullptr && !quiet;
}

void DisplaySimulator::Plug()
{
    std::lock_guard<std::mutex> cable(cableMutex);
    // IsPlugged locks lineMutex itself, so it has to be called before the block below takes it.
    if (IsPlugged()) return;
    {
        std::lock_guard<std::mutex> line(lineMutex);
        // A terminal that exists although IsPlugged said no means that Unplug only set quiet; the
        // reader is still running and the link still points here.
        if (pty) {
            // The UART's cable is back: what comes now reaches the display, from a new frame on.
            std::lock_guard<std::mutex> lock(stateMutex);
            decoder = MakeDecoder(config);
            // quiet is written with both lineMutex and stateMutex held, so holding either one is
            // enough to read it.
            quiet = false;
            return;
        }
    }
    auto newPty = std::make_unique<PseudoTerminal>();
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category(), "pipe2");
    try {
        // The link is set before the thread starts. If that throws, just the two pipe ends need
        // closing by hand, and the simulator stays unplugged.
        link->PointAt(newPty->SlavePath());
    } catch (...) {
        close(pipeFds[0]);
        close(pipeFds[1]);
        throw;
    }
    {
        std::lock_guard<std::mutex> lock(stateMutex);
        decoder = MakeDecoder(config);
    }
    stopPipe[0] = pipeFds[0];
    stopPipe[1] = pipeFds[1];
    // The reader gets its descriptors as arguments, since pty is not set until below and may be
    // taken away while the thread still runs.
    reader = std::thread(&DisplaySimulator::ReaderLoop, this, newPty->MasterFd(), stopPipe[0]);
    std::lock_guard<std::mutex> line(lineMutex);
    pty = std::move(newPty);
}

void DisplaySimulator::Unplug()
{
    std::lock_guard<std::mutex> cable(cableMutex);
    if (UnplugKeepsPort(config.transport)) {
        std::vector<DecodedFrame> cut;
        {
            std::lock_guard<std::mutex> line(lineMutex);
            // Unplugging twice does nothing the second time: the decoder was flushed and its
            // frames were reported by the first call.
            if (!pty || quiet) return;
            std::lock_guard<std::mutex> lock(stateMutex);
            quiet = true;  // from here on sends fail and the driver's bytes are lost
            decoder->Flush(cut);
            Record(cut);
        }
        // Called with lineMutex and stateMutex released, because Notify locks stateMutex again and
        // the observer may want to send or read the state.
        Notify(cut);
        return;
    }
    std::unique_ptr<PseudoTerminal> closing;
    {
        std::lock_guard<std::mutex> line(lineMutex);
        closing = std::move(pty);  // from here on sends fail
    }
    if (!closing) return;
    // The order matters: the reader must be gone before its descriptor is closed, or it could go
    // on reading from a number that has been given to another file.
    StopReader();
    closing.reset();  // the driver's side hangs up here
    try {
        link->PointAt(DeviceLink::kUnpluggedTarget);
    } catch (const std::system_error&) {
        // Someone replaced the link meanwhile: it is theirs now, and the line is closed anyway.
    }
    std::vector<DecodedFrame> cut;
    {
        // Flushed only after the reader has ended, so that no byte can reach the decoder
        // afterwards. What was left of a frame is then recorded like a received one.
        std::lock_guard<std::mutex> lock(stateMutex);
        decoder->Flush(cut);
        Record(cut);
    }
    Notify(cut);
}

void DisplaySimulator::StopReader()
{
    // Makes a call without a running reader harmless, as in the destructor after Unplug.
    if (!reader.joinable()) return;
    const char stop = 1;
    // One byte in the pipe wakes every poll of the reader, including its timed waits. It is never
    // read, so the pipe stays readable until the thread has seen it. A signal merely repeats the
    // write.
    while (write(stopPipe[1], &stop, 1) < 0 && errno == EINTR) {
    }
    reader.join();
    close(stopPipe[0]);
    close(stopPipe[1]);
    stopPipe[0] = stopPipe[1] = -1;
}

void DisplaySimulator::ReaderLoop(int masterFd, int stopFd)
{
    if (config.lineSpeed != 0) {
        PacedReaderLoop(masterFd, stopFd);
        return;
    }
    uint8_t buffer[4096];
    pollfd fds[2] = {{masterFd, POLLIN, 0}, {stopFd, POLLIN, 0}};
    for (;;) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // The stop is looked at before the data, so a driver that keeps writing cannot hold up
        // StopReader.
        if (fds[1].revents != 0) return;
        if (fds[0].revents == 0) continue;
        const ssize_t n = read(masterFd, buffer, sizeof buffer);
        // The bytes of one read share this arrival time; without a line speed there is nothing
        // finer to tell them apart.
        const int64_t now = MonotonicNs();
        if (n > 0) {
            Receive(buffer, static_cast<std::size_t>(n), now);
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            continue;
        } else {
            // A hang-up of the slave side; it cannot last while we hold the slave open, but a
            // spinning poll must not be the answer if it does: look again a little later.
            pollfd stopOnly{stopFd, POLLIN, 0};
            // Waits on the stop pipe alone, as the hung-up terminal would make poll return at
            // once.
            if (poll(&stopOnly, 1, kHangUpRetryMs) > 0) return;
        }
    }
}

namespace {
// Waits until the monotonic time `ns`; false when a stop came first.
bool SleepUntil(int64_t ns, int stopFd)
{
    for (;;) {
        // The time left is worked out anew in each round, so interruptions by signals do not
        // lengthen the wait.
        const int64_t left = ns - MonotonicNs();
        if (left <= 0) return true;
        // ppoll wants seconds and nanoseconds apart: 1500000000 ns become 1 s and 500000000 ns.
        const timespec timeout{static_cast<time_t>(left / 1000000000), static_cast<long>(left % 1000000000)};
        pollfd stop{stopFd, POLLIN, 0};
        const int ready = ppoll(&stop, 1, &timeout, nullptr);
        if (ready > 0) return false;
        if (ready < 0 && errno != EINTR) return false;
    }
}

// Bytes the driver wrote that wait in the pseudo-terminal.
std::size_t WaitingBytes(int masterFd)
{
    int waiting = 0;
    if (ioctl(masterFd, FIONREAD, &waiting) != 0 || waiting < 0) return 0;
    return static_cast<std::size_t>(waiting);
}

// Nanoseconds one character takes on the line as the driver has set it up.
int64_t CharacterNsOfLine(int masterFd, int lineSpeed)
{
    termios line{};
    // With 0 a character takes no time, so the bytes pass unpaced while the settings cannot be
    // read.
    if (tcgetattr(masterFd, &line) != 0) return 0;  // the master side reports the driver's settings
    // The driver may change its port settings at any time, which is why callers ask again for each
    // byte or write and do not keep the result.
    return CharacterNs(line, lineSpeed == DisplayConfig::kLineSpeedOfPort ? BaudOf(cfgetospeed(&line)) : lineSpeed);
}
} // namespace

// One byte at a time, each taking its time on the wire: a byte is recorded when its last bit
// arrives (over Bluetooth: with the burst that hands it on), and the next one starts after it.
// Bytes the driver writes meanwhile stay in the line, so a driver that writes faster than the
// line runs fills it and its writes wait.
void DisplaySimulator::PacedReaderLoop(int masterFd, int stopFd)
{
    int64_t wireFreeNs = 0;
    bool waited = true;  // the line was empty: the next byte starts when it comes, not back to back
    for (;;) {
        uint8_t byte = 0;
        const ssize_t n = read(masterFd, &byte, 1);
        if (n == 1) {
            // The byte just read has left the queue already, hence the 1.
            const std::size_t queued = WaitingBytes(masterFd) + 1;
            // Bytes that were waiting follow each other without a gap, however late this thread
            // woke. At 1 ms a character, a byte read at 10 ms ends at 11 ms, and one waiting
            // behind it ends at 12 ms even if it is read at 11.3 ms. If the line was empty and the
            // next byte is found at 20 ms, it starts at 20 ms.
            const int64_t startNs = waited ? std::max(MonotonicNs(), wireFreeNs) : wireFreeNs;
            const int64_t endNs = startNs + CharacterNsOfLine(masterFd, config.lineSpeed);
            const int64_t deliveredNs = DeliveredNs(config.transport, endNs);
            if (!SleepUntil(deliveredNs, stopFd)) return;
            {
                std::lock_guard<std::mutex> lock(stateMutex);
                if (!quiet) state.mostQueuedBytes = std::max(state.mostQueuedBytes, queued);
            }
            Receive(&byte, 1, deliveredNs);
            // The end on the wire, not the delivery time, is carried on; otherwise the wait for
            // each burst would slow down the line itself.
            wireFreeNs = endNs;
            waited = false;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        pollfd fds[2] = {{masterFd, POLLIN, 0}, {stopFd, POLLIN, 0}};
        // The read does not block: EAGAIN says that the line is empty, and only then is there a
        // wait for the driver or the stop.
        if (n < 0 && errno == EAGAIN) {
            if (poll(fds, 2, -1) < 0 && errno != EINTR) return;
            if (fds[1].revents != 0) return;
            waited = true;
            continue;
        }
        // A hang-up, as in ReaderLoop.
        if (poll(&fds[1], 1, kHangUpRetryMs) > 0) return;
    }
}

void DisplaySimulator::Receive(const uint8_t* data, std::size_t length, int64_t arrivalNs)
{
    std::vector<DecodedFrame> frames;
    {
        std::lock_guard<std::mutex> lock(stateMutex);
        if (quiet) return;  // the cable of the UART is out
        for (std::size_t i = 0; i < length; ++i) {
            Append(byteLog, ReceivedByte{data[i], arrivalNs}, config.maxLoggedBytes);
            decoder->Feed(data[i], arrivalNs, frames);
        }
        // Counts on when byteLog drops old entries; ReceivedSince needs the difference between the
        // two.
        state.receivedBytes += length;
        Record(frames);
    }
    // Both calls come after stateMutex is released. Answer takes lineMutex and then, in
    // WriteLocked, stateMutex; starting it with stateMutex held would reverse the lock order and
    // lock the same mutex twice.
    Answer(frames);
    Notify(frames);
}

void DisplaySimulator::Answer(const std::vector<DecodedFrame>& frames)
{
    std::lock_guard<std::mutex> line(lineMutex);
    // With answers switched off the modules are not even shown the frames, so their own state does
    // not follow them either.
    if (!modular || !moduleAnswers) return;
    for (const DecodedFrame& frame : frames) {
        const std::vector<uint8_t> answer = modular->Answer(frame);
        if (!answer.empty()) WriteLocked(answer);
    }
}

ModularDisplay& DisplaySimulator::Modular()
{
    if (!modular) throw std::logic_error("this display has no modules");
    return *modular;
}

std::vector<DisplayModule> DisplaySimulator::Modules() const
{
    std::lock_guard<std::mutex> line(lineMutex);
    return modular ? modular->Modules() : std::vector<DisplayModule>{};
}

bool DisplaySimulator::SetModulePresent(uint16_t type, bool present)
{
    std::lock_guard<std::mutex> line(lineMutex);
    // Modular() throws std::logic_error on a display without modules before anything is written.
    return WriteLocked(Modular().SetPresent(type, present));
}

bool DisplaySimulator::SendModuleData(uint16_t type, const std::vector<uint8_t>& data)
{
    std::lock_guard<std::mutex> line(lineMutex);
    return WriteLocked(Modular().DataBlock(type, data));
}

bool DisplaySimulator::ModuleRoute(int cell)
{
    std::lock_guard<std::mutex> line(lineMutex);
    return WriteLocked(Modular().RoutingBlocks(cell));
}

bool DisplaySimulator::ModuleSteps(int counter, int count)
{
    std::lock_guard<std::mutex> line(lineMutex);
    return WriteLocked(Modular().StepBlock(counter, count));
}

void DisplaySimulator::Record(std::vector<DecodedFrame>& frames)
{
    // The caller holds stateMutex and must call Notify once afterwards, even when the list is
    // empty. Without that the count stays above 0 and WaitUntil can only time out.
    ++framesBeingObserved;  // until Notify has shown them to the observer
    for (const DecodedFrame& frame : frames) {
        ++state.frameCounts[static_cast<std::size_t>(frame.kind)];
        // A cell frame replaces the whole picture, while module frames change only their own part
        // of it.
        if (frame.kind == FrameKind::Cells) state.cells = frame.payload;
        if (frame.kind == FrameKind::ModuleCells) ShowModuleCells(frame);
        Append(frameLog, frame, config.maxLoggedFrames);
    }
}

void DisplaySimulator::ShowModuleCells(const DecodedFrame& frame)
{
    // The braille module shows the text cells, the status module the status cells.
    std::size_t first;
    std::size_t count;
    if (frame.moduleType == 0x4180 || frame.moduleType == 0x4181) {
        first = 0;
        count = static_cast<std::size_t>(config.textCells);
    } else if (frame.moduleType == 0x4190) {
        first = static_cast<std::size_t>(config.textCells);
        count = static_cast<std::size_t>(config.statusCells);
    } else {
        return;
    }
    // A short payload leaves the remaining cells as they were, and a long one is cut. With 40 text
    // and 2 status cells, a status payload of 4 bytes changes cells 40 and 41 and loses its last
    // two bytes.
    count = std::min(count, frame.payload.size());
    std::copy(frame.payload.begin(), frame.payload.begin() + static_cast<std::ptrdiff_t>(count),
              state.cells.begin() + static_cast<std::ptrdiff_t>(first));
}

void DisplaySimulator::Notify(const std::vector<DecodedFrame>& frames)
{
    {
        std::lock_guard<std::mutex> lock(observerMutex);
        // The observer runs under observerMutex, so it must not call SetFrameObserver, and must
        // not wait in WaitUntil for the frames it is just being shown. stateMutex is free here, so
        // it may read the state and the logs.
        if (observer)
            for (const DecodedFrame& frame : frames) observer(frame);
    }
    {
        std::lock_guard<std::mutex> lock(stateMutex);
        --framesBeingObserved;
    }
    // The waiting threads are woken after the count has gone down, since their condition includes
    // it.
    changed.notify_all();
}

void DisplaySimulator::SetFrameObserver(FrameObserver newObserver)
{
    std::lock_guard<std::mutex> lock(observerMutex);
    observer = std::move(newObserver);
}

DisplayState DisplaySimulator::State() const
{
    std::lock_guard<std::mutex> lock(stateMutex);
    return state;
}

std::vector<uint8_t> DisplaySimulator::Cells() const
{
    std::lock_guard<std::mutex> lock(stateMutex);
    return state.cells;
}

std::vector<uint8_t> DisplaySimulator::TextCells() const
{
    std::vector<uint8_t> cells = Cells();
    cells.resize(static_cast<std::size_t>(config.textCells));
    return cells;
}

std::vector<uint8_t> DisplaySimulator::StatusCells() const
{
    std::vector<uint8_t> cells = Cells();
    return std::vector<uint8_t>(cells.begin() + config.textCells, cells.end());
}

std::size_t DisplaySimulator::FrameCount(FrameKind kind) const
{
    std::lock_guard<std::mutex> lock(stateMutex);
    return state.FrameCount(kind);
}

std::vector<DecodedFrame> DisplaySimulator::Frames() const
{
    std::lock_guard<std::mutex> lock(stateMutex);
    return std::vector<DecodedFrame>(frameLog.begin(), frameLog.end());
}

std::vector<ReceivedByte> DisplaySimulator::ReceivedBytes() const
{
    std::lock_guard<std::mutex> lock(stateMutex);
    return std::vector<ReceivedByte>(byteLog.begin(), byteLog.end());
}

std::pair<std::size_t, std::vector<uint8_t>> DisplaySimulator::ReceivedSince(std::size_t position) const
{
    std::lock_guard<std::mutex> lock(stateMutex);
    // The position of the oldest byte still logged. With 1000 bytes received and 300 logged it is
    // 700: asking from 500 gives 700 and all 300 bytes, asking from 900 gives the last 100. A
    // position beyond the end, such as 1200, comes back unchanged with no bytes.
    const std::size_t first = state.receivedBytes - byteLog.size();
    const std::size_t from = std::max(position, first);
    std::vector<uint8_t> bytes;
    for (auto it = byteLog.begin() + static_cast<std::ptrdiff_t>(std::min(from - first, byteLog.size()));
         it != byteLog.end(); ++it)
        bytes.push_back(it->value);
    return {from, bytes};
}

void DisplaySimulator::SetModuleAnswers(bool on)
{
    std::lock_guard<std::mutex> line(lineMutex);
    moduleAnswers = on;
}

std::vector<uint8_t> DisplaySimulator::PendingBytes() const
{
    std::lock_guard<std::mutex> lock(stateMutex);
    return decoder->PendingBytes();
}

std::vector<SentFrame> DisplaySimulator::SentFrames() const
{
    std::lock_guard<std::mutex> lock(stateMutex);
    return std::vector<SentFrame>(sentLog.begin(), sentLog.end());
}

void DisplaySimulator::ResetCounters()
{
    {
        std::lock_guard<std::mutex> lock(stateMutex);
        state.frameCounts.fill(0);
        // Has to be cleared together with byteLog, or the positions in ReceivedSince would no
        // longer fit. They start again at 0, so positions kept from before are void. The cells
        // shown and the numbering of sent frames go on.
        state.receivedBytes = 0;
        state.mostQueuedBytes = 0;
        byteLog.clear();
        frameLog.clear();
        sentLog.clear();
    }
    changed.notify_all();
}

bool DisplaySimulator::WaitUntil(const std::function<bool(const DisplayState&)>& done,
                                 std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> lock(stateMutex);
    // Waiting for framesBeingObserved to reach 0 means that on success the observer has already
    // seen the frames that made the condition true. The condition runs under stateMutex, so it
    // must look only at the state it is given and not call methods that lock it. On timeout the
    // result is the condition's last value.
    return changed.wait_for(lock, timeout, [&] { return framesBeingObserved == 0 && done(state); });
}

bool DisplaySimulator::WaitForFrames(FrameKind kind, std::size_t count, std::chrono::milliseconds timeout)
{
    // Counts from the start or the last ResetCounters, so frames that came before the call are
    // included.
    return WaitUntil([&](const DisplayState& s) { return s.FrameCount(kind) >= count; }, timeout);
}

bool DisplaySimulator::WaitForCellFrames(std::size_t count, std::chrono::milliseconds timeout)
{
    return WaitForFrames(FrameKind::Cells, count, timeout);
}

bool DisplaySimulator::WaitForStartupCommands(std::chrono::milliseconds timeout)
{
    return WaitUntil(
        [](const DisplayState& s) {
            return s.FrameCount(FrameKind::Startup05) > 0 && s.FrameCount(FrameKind::Startup12) > 0;
        },
        timeout);
}

bool DisplaySimulator::WaitForModulesAcknowledged(std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        bool all = true;
        // Modules that are not present need no acknowledgement, and a display without modules has
        // an empty list and succeeds at once. The modules are guarded by lineMutex, not by the
        // mutex of the condition variable, so this looks again every 10 ms. The deadline is
        // checked after the look, so even a timeout of 0 looks once.
        for (const DisplayModule& m : Modules()) all = all && (!m.present || m.acknowledged);
        if (all) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

bool DisplaySimulator::WaitForCells(const std::vector<uint8_t>& cells, std::chrono::milliseconds timeout)
{
    // Text and status cells are compared together, so a vector of another length than the whole
    // display's does not match.
    return WaitUntil([&](const DisplayState& s) { return s.cells == cells; }, timeout);
}

bool DisplaySimulator::WaitForReceivedBytes(std::size_t count, std::chrono::milliseconds timeout)
{
    return WaitUntil([&](const DisplayState& s) { return s.receivedBytes >= count; }, timeout);
}

bool DisplaySimulator::WriteLocked(const std::vector<uint8_t>& bytes)
{
    // The caller holds lineMutex, and keeps it during the waits below: frames cannot mix on the
    // line, but other senders and Answer wait as well.
    if (!pty || quiet) return false;
    const int fd = pty->MasterFd();
    if (config.lineSpeed != 0) {
        // The display's bytes take their time on the line too: they reach the driver's port
        // once their last character has arrived (over Bluetooth: with the next burst), one
        // write after the other.
        const int64_t characterNs = CharacterNsOfLine(fd, config.lineSpeed);
        // A write starts when the previous one has left the line. With 1 ms a character and the
        // line busy until 50 ms, 5 bytes sent at 48 ms end at 55 ms.
        const int64_t endNs = std::max(MonotonicNs(), sendFreeNs) + characterNs * static_cast<int64_t>(bytes.size());
        const int64_t deliveredNs = DeliveredNs(config.transport, endNs);
        for (int64_t left = deliveredNs - MonotonicNs(); left > 0; left = deliveredNs - MonotonicNs())
            std::this_thread::sleep_for(std::chrono::nanoseconds(left));
        // As in the paced reader, the end on the wire is kept and not the delivery, so waits for a
        // burst do not add up.
        sendFreeNs = endNs;
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            // write may take only a part; the loop goes on with the rest.
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) return false;
        pollfd out{fd, POLLOUT, 0};
        const int ready = poll(&out, 1, kWriteTimeoutMs);
        // The limit applies to each wait for room, not to the whole write. After a false here some
        // bytes may already have gone out, but the frame is not put into sentLog.
        if (ready == 0 || (ready < 0 && errno != EINTR)) return false;
    }
    const int64_t now = MonotonicNs();
    {
        std::lock_guard<std::mutex> lock(stateMutex);
        Append(sentLog, SentFrame{bytes, now, sentCount++}, config.maxLoggedFrames);
    }
    return true;
}

bool DisplaySimulator::SendRaw(const std::vector<uint8_t>& bytes)
{
    std::lock_guard<std::mutex> line(lineMutex);
    return WriteLocked(bytes);
}

bool DisplaySimulator::SendKeyField(KeyMessage message, uint16_t value)
{
    std::lock_guard<std::mutex> line(lineMutex);
    return WriteLocked(keys.SetField(message, value));
}

bool DisplaySimulator::PressKey(KeyMessage message, int key)
{
    std::lock_guard<std::mutex> line(lineMutex);
    // The key changes before WriteLocked checks the cable, so a press while unplugged is
    // remembered although the call returns false. SendKeyState can report it after the next Plug.
    return WriteLocked(keys.Press(message, key));
}

bool DisplaySimulator::ReleaseKey(KeyMessage message, int key)
{
    std::lock_guard<std::mutex> line(lineMutex);
    return WriteLocked(keys.Release(message, key));
}

bool DisplaySimulator::SendKeyState(KeyMessage message)
{
    std::lock_guard<std::mutex> line(lineMutex);
    return WriteLocked(keys.CurrentFrame(message));
}

bool DisplaySimulator::PressRouting(int cell)
{
    std::lock_guard<std::mutex> line(lineMutex);
    return WriteLocked(keys.PressRouting(cell));
}

bool DisplaySimulator::ReleaseRouting(int cell)
{
    std::lock_guard<std::mutex> line(lineMutex);
    return WriteLocked(keys.ReleaseRouting(cell));
}

bool DisplaySimulator::Route(int cell)
{
    std::lock_guard<std::mutex> line(lineMutex);
    // Both frames are made before the first is written, so a cell out of range throws with nothing
    // sent. The lock is held across both, so no other frame comes between press and release.
    const std::vector<uint8_t> press = keys.PressRouting(cell);
    const std::vector<uint8_t> release = keys.ReleaseRouting(cell);
    const bool pressed = WriteLocked(press);
    // The release is written first in this expression so that it goes out even when the press
    // failed.
    return WriteLocked(release) && pressed;
}

bool DisplaySimulator::SendRoutingByte(uint8_t b)
{
    std::lock_guard<std::mutex> line(lineMutex);
    return WriteLocked(SornKeyFrames::RoutingByte(b));
}

bool DisplaySimulator::Route27(int cell)
{
    // The cell travels in a single byte and 0 stands for the release, which leaves 1 to 255.
    if (cell < 1 || cell > 255) throw std::out_of_range("routing cell " + std::to_string(cell) + " is not 1 to 255");
    std::lock_guard<std::mutex> line(lineMutex);
    const bool pressed = WriteLocked(SornKeyFrames::RoutingByte(static_cast<uint8_t>(cell)));
    return WriteLocked(SornKeyFrames::RoutingByte(0)) && pressed;
}

DisplayKeyState DisplaySimulator::KeyState() const
{
    std::lock_guard<std::mutex> line(lineMutex);
    // Returns a copy made under the lock; later key presses do not change it.
    return keys;
}

void DisplaySimulator::DiscardDriverInput()
{
    std::lock_guard<std::mutex> line(lineMutex);
    if (pty) pty->DiscardDriverInput();
}

} // namespace displaysim
