#pragma once
// A braille display at the end of a (pseudo-terminal) serial line, for testing drivers.
//
// The driver opens the link path (Wine's COMn). A reader thread records every byte the driver
// sends with its arrival time, decodes the frames and keeps the cells the display would show;
// tests wait for what they expect with time-outs. Keys are sent as the display would send them.
// Unplug() closes the display's side, so the driver's writes fail; Plug() makes a new line and
// points the same link at it, as when the cable is put back. Behind a UART (DisplayConfig's
// transport) unplugging only makes the line quiet: the port stays open and its writes succeed,
// the bytes are lost both ways until Plug().
//
// All members may be called from any thread. Timestamps are CLOCK_MONOTONIC in ns.

#include "DecodedFrame.h"
#include "DisplayConfig.h"
#include "DisplayKeyState.h"
#include "ModularDisplay.h"
#include "OutputDecoder.h"

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace displaysim {

class DeviceLink;
class PseudoTerminal;

struct ReceivedByte {
    uint8_t value;
    int64_t arrivalNs;
};

struct SentFrame {
    std::vector<uint8_t> bytes;
    int64_t lastByteNs;     // when the write of the last byte returned
    std::size_t sequence;   // 0 for the first frame sent; not reset by ResetCounters()
};

// What the display shows and has counted since the last ResetCounters().
struct DisplayState {
    std::vector<uint8_t> cells;  // text cells, then status cells, as they come on the wire
    std::array<std::size_t, kFrameKindCount> frameCounts{};
    std::size_t receivedBytes = 0;
    // At line speed: the most bytes the driver had written that the display had not received
    // yet (about: the pseudo-terminal's count of waiting bytes, taken at each byte received).
    std::size_t mostQueuedBytes = 0;

    std::size_t FrameCount(FrameKind kind) const { return frameCounts[static_cast<std::size_t>(kind)]; }
};

class DisplaySimulator {
public:
    using FrameObserver = std::function<void(const DecodedFrame&)>;
    static constexpr std::chrono::milliseconds kDefaultWait{10000};

    // Creates the line and the link and starts listening; throws std::invalid_argument for a
    // bad configuration and std::system_error when the line or the link cannot be made.
    explicit DisplaySimulator(DisplayConfig config);
    // Closes the line and removes the link.
    ~DisplaySimulator();
    DisplaySimulator(const DisplaySimulator&) = delete;
    DisplaySimulator& operator=(const DisplaySimulator&) = delete;

    const DisplayConfig& Config() const { return config; }
    const std::string& LinkPath() const { return config.linkPath; }
    std::string SlavePath() const;  // empty while unplugged (behind a UART the line stays)
    bool IsPlugged() const;

    // --- What came from the driver ---
    DisplayState State() const;
    std::vector<uint8_t> Cells() const;
    std::vector<uint8_t> TextCells() const;
    std::vector<uint8_t> StatusCells() const;
    std::size_t FrameCount(FrameKind kind) const;
    std::vector<DecodedFrame> Frames() const;
    std::vector<ReceivedByte> ReceivedBytes() const;
    // The bytes received from the position'th on (counted since the last ResetCounters()), and
    // the position of the first of them: later, if the log no longer keeps that byte.
    std::pair<std::size_t, std::vector<uint8_t>> ReceivedSince(std::size_t position) const;
    // Bytes of a frame that has begun and not yet ended.
    std::vector<uint8_t> PendingBytes() const;
    // Clears the counters and the logs of received bytes, frames and sent frames. The cells
    // shown and the keys held stay as they are.
    void ResetCounters();

    // Each returns true as soon as the condition holds, false when the time-out passed first.
    // The predicate runs under the simulator's lock: it must not call the simulator.
    bool WaitUntil(const std::function<bool(const DisplayState&)>& done,
                   std::chrono::milliseconds timeout = kDefaultWait);
    bool WaitForFrames(FrameKind kind, std::size_t count, std::chrono::milliseconds timeout = kDefaultWait);
    bool WaitForCellFrames(std::size_t count, std::chrono::milliseconds timeout = kDefaultWait);
    // Both start-up commands at least once.
    bool WaitForStartupCommands(std::chrono::milliseconds timeout = kDefaultWait);
    bool WaitForCells(const std::vector<uint8_t>& cells, std::chrono::milliseconds timeout = kDefaultWait);
    bool WaitForReceivedBytes(std::size_t count, std::chrono::milliseconds timeout = kDefaultWait);
    // A modular display: every module plugged in acknowledged by the driver (asked every 10 ms,
    // since the modules keep their own state).
    bool WaitForModulesAcknowledged(std::chrono::milliseconds timeout = kDefaultWait);

    // Called on the reader thread for every decoded frame, in order, before waiters wake. It may
    // send (to answer the driver) but must not wait, Plug, Unplug or SetFrameObserver; setting a
    // new observer waits for a call in progress.
    void SetFrameObserver(FrameObserver observer);

    // --- What the display sends ---
    // Each returns false when the bytes could not be written (unplugged, or the driver side has
    // not taken them within 2 s). Key states change even when the frame could not be sent.
    bool SendRaw(const std::vector<uint8_t>& bytes);
    // Sets a key message's whole field and sends it.
    bool SendKeyField(KeyMessage message, uint16_t value);
    // Key k is 1-based (bit k - 1); the frame carries the message's whole new field.
    bool PressKey(KeyMessage message, int key);
    bool ReleaseKey(KeyMessage message, int key);
    // Sends the message's current field again (e.g. 1B 34 00 so that the driver knows the state).
    bool SendKeyState(KeyMessage message);
    // Routing keys with bitmap 0x22, cells 1-based (1 to 88).
    bool PressRouting(int cell);
    bool ReleaseRouting(int cell);
    bool Route(int cell);  // press, then release
    // Routing byte 0x27: 1B 27 cell, then 1B 27 00 (which releases every routing key).
    bool SendRoutingByte(uint8_t b);
    bool Route27(int cell);
    DisplayKeyState KeyState() const;

    // --- A modular display (--model slo64drv, slo80drv) ---
    // It answers the driver's query with a module-information block for each module plugged
    // in; the cells of its braille module are the text cells, those of its status module the
    // status cells. Each throws std::logic_error on a display of the other protocol, and
    // std::invalid_argument or std::out_of_range for a module or key it does not have.
    std::vector<DisplayModule> Modules() const;
    // A module pulled out (event 0) or plugged in again (event 1).
    bool SetModulePresent(uint16_t type, bool present);
    // A data block of the module (the bytes after type and serial number, flags first).
    bool SendModuleData(uint16_t type, const std::vector<uint8_t>& data);
    // Routing key CELL (1-based) of the braille module, pressed and released.
    bool ModuleRoute(int cell);
    // COUNT steps of step counter COUNTER of the braille module.
    bool ModuleSteps(int counter, int count);
    std::vector<SentFrame> SentFrames() const;
    // Whether a modular display answers the driver's query and acknowledgements by itself (it
    // does unless a replay plays its answers from a log).
    void SetModuleAnswers(bool on);
    // Throws away bytes sent that the driver has not read (they wait while its port is closed).
    void DiscardDriverInput();

    // --- The cable ---
    // Closes the display's side: the driver's writes fail and the link dangles. Behind a UART
    // the line only goes quiet: the display hears nothing and its own sends fail, the driver's
    // port stays open and its writes succeed. A frame cut short is logged as Incomplete. The
    // cells shown and the keys held stay.
    void Unplug();
    // A new line, the link pointed at it, listening again (behind a UART: the line carries
    // bytes again). Does nothing when plugged.
    void Plug();

private:
    void ReaderLoop(int masterFd, int stopFd);
    void PacedReaderLoop(int masterFd, int stopFd);
    void Receive(const uint8_t* data, std::size_t length, int64_t arrivalNs);
    void Record(std::vector<DecodedFrame>& frames);  // stateMutex held
    void ShowModuleCells(const DecodedFrame& frame);  // stateMutex held
    void Notify(const std::vector<DecodedFrame>& frames);
    void Answer(const std::vector<DecodedFrame>& frames);
    ModularDisplay& Modular();  // lineMutex held
    bool WriteLocked(const std::vector<uint8_t>& bytes);  // lineMutex held
    void StopReader();  // cableMutex held

    const DisplayConfig config;

    // Plugging and unplugging, one at a time: the link, the reader thread and its stop pipe.
    std::mutex cableMutex;
    std::unique_ptr<DeviceLink> link;
    std::thread reader;
    int stopPipe[2] = {-1, -1};

    // The line as senders see it, and the keys held. Never held while the reader is joined, so
    // that an observer can send.
    mutable std::mutex lineMutex;
    int64_t sendFreeNs = 0;  // when the display's own last byte has left the line (lineMutex)
    std::unique_ptr<PseudoTerminal> pty;
    // A UART's cable is out: the line stays, nothing gets through (set under lineMutex and
    // stateMutex, so that either is enough to read it).
    bool quiet = false;
    DisplayKeyState keys;
    std::unique_ptr<ModularDisplay> modular;  // only for the module protocol
    bool moduleAnswers = true;

    // What was received and sent. Taken by the reader thread and the accessors.
    mutable std::mutex stateMutex;
    std::condition_variable changed;
    std::unique_ptr<OutputDecoder> decoder;
    DisplayState state;
    // Batches of frames recorded whose observer has not run yet: a wait ends only once there
    // are none, so whoever waits for a frame also finds what the observer made of it.
    std::size_t framesBeingObserved = 0;
    std::deque<ReceivedByte> byteLog;
    std::deque<DecodedFrame> frameLog;
    std::deque<SentFrame> sentLog;
    std::size_t sentCount = 0;

    std::mutex observerMutex;
    FrameObserver observer;
};

} // namespace displaysim
