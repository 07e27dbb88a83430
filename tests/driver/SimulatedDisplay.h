#pragma once
// A display of a model row at the end of a simulated serial line, in the test's own process:
// the simulator's decoders and display models answer what the driver writes, keys are sent as
// the display sends them, and the cable can be pulled and put back. Every event of the display
// gets a number; the line says up to which event the driver has read, and which key-table
// indexes the display held after each event (its own reading of the keys, not the driver's).
//
// Like a real line: bytes the display sends while no port is open on it are lost; after the
// cable was out, a port opened before stays dead and only a new open reaches the display;
// a port cannot be opened twice.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "DisplayKeyState.h"
#include "ModelTable.h"
#include "ModularDisplay.h"
#include "OutputDecoder.h"
#include "SerialPort.h"

class SimulatedDisplay {
public:
    // The port text the display answers to.
    static constexpr const char* kPort = "COM1:9600,n,8,1";

    explicit SimulatedDisplay(const ModelInfo& model);
    SimulatedDisplay(const SimulatedDisplay&) = delete;
    SimulatedDisplay& operator=(const SimulatedDisplay&) = delete;

    bool Modular() const { return model.protocol == DeviceProtocol::Module; }

    // --- The cable ---
    void Unplug();
    void Plug();
    bool Plugged() const { return plugged; }
    // The driver's writes fail meanwhile, as on a glitch of the line.
    void FailWrites(bool fail) { failWrites = fail; }
    // Modular: the display does not answer queries meanwhile (not switched on yet).
    void IgnoreQueries(bool ignore) { ignoreQueries = ignore; }
    uint64_t Queries() const { return queries; }

    // --- The line ---
    // What is behind the port: how much of a write it takes before the writer goes on. A UART
    // completes a write when its bytes have left; a USB bridge buffers a few hundred bytes, a
    // Bluetooth link kilobytes. (Unplugging fails the handle on all of them here.)
    enum class Transport { Uart, UsbBridge, Bluetooth };
    static const char* Name(Transport transport);
    // Each character takes characterUs on the line (0: no time, and writes hold nobody);
    // clockMs reads the virtual time and holdMs holds the writer for a while.
    void SetLine(uint32_t characterUs, Transport transport, std::function<int64_t()> clockMs,
                 std::function<void(int64_t)> holdMs);
    uint32_t CharacterUs() const { return characterUs; }
    // When the last byte written so far has left (virtual time in us).
    int64_t LineFreeUs() const { return lineFreeUs; }
    struct LineWrite {
        int64_t atUs;     // handed to the port
        int length;
        int64_t queuedUs; // what was still on the line before it
    };
    // Every write of the driver on this line, in order.
    const std::vector<LineWrite>& Writes() const { return writes; }

    // --- What happens on the line, as it happens ---
    struct LineEvent {
        enum class Kind { Opened, Closed, Written, WriteFailed, ReadFailed };
        Kind kind;
        uint64_t port;
        const unsigned char* bytes = nullptr;  // Written, WriteFailed
        int length = 0;
    };
    void ObserveLine(std::function<void(const LineEvent&)> observer) { lineObserver = std::move(observer); }
    // How often the cable was put back in: a port opened before that is dead.
    uint64_t Connection() const { return connection; }

    // --- The driver's side ---
    std::unique_ptr<SerialPort> Open(const char* portText, const PortOptions& options);
    bool PortOpen() const { return openPort != nullptr; }
    // What a reader thread has read since last asked (only a reader-thread port reads by itself),
    // from the port of that Id; failed, without bytes, when that port is dead (the reads of a
    // removed port fail). Reads take the bytes of one event of the display at a time.
    struct BackgroundInput {
        uint64_t port = 0;
        std::vector<uint8_t> bytes;
        bool failed = false;
    };
    BackgroundInput TakeBackgroundInput();

    // --- What the display shows ---
    std::vector<uint8_t> Text() const;
    std::vector<uint8_t> Status() const;
    // Cell frames (or module cell blocks) written with a cell that is not blank.
    uint64_t FramesWithContent() const { return framesWithContent; }
    uint64_t BytesReceived() const { return bytesReceived; }
    // Modules present (modular): whether the display has a module that shows text or status.
    bool ShowsText() const;
    bool ShowsStatus() const;

    // --- The display's keys, as key-table indexes ---
    // Sorn: 0x24 keys 1-8; 0x2C keys 1-10; braille keys of 0x2B 1-8; routing bitmap cells;
    // a routing byte pressed and released. Modular: the groups of the modules present.
    enum class Group { Keys24, Keys2C, Braille2B, Routing, BrailleA, BrailleB, Status, Low, High, Word, A4193, B4193, C4193 };
    struct Key {
        Group group;
        int number;  // from 1 (routing: the cell); for steps the counter from 0
    };
    // The keys a display of this row has (modular: on the modules present now).
    std::vector<Key> Keys() const;
    void Press(const Key& key);
    void Release(const Key& key);
    // Every key up, each group's whole state sent.
    void ReleaseAll();
    // Step counter of the braille module, count steps (press and release each).
    void Steps(int counter, int count);
    void Route27(int cell);
    // Bytes that no key frame is made of, between frames: skipped by the driver's parser.
    void Stray(const std::vector<uint8_t>& bytes);
    // Modular: a module pulled out or plugged in; types of this display.
    std::vector<uint16_t> ModuleTypes() const;
    bool ModulePresent(uint16_t type) const;
    void SetModulePresent(uint16_t type, bool present);

    uint64_t Event() const { return event; }
    uint64_t ReadEvent() const { return readEvent; }
    // The key-table index of a key; -1 for braille keys (they go to the braille keyboard).
    int IndexOf(const Key& key) const;
    // Whether the display's keys explain a report of index k, the driver having read up to
    // event readEvent: a press of k read since and not yet reported, or k held since the last
    // report of it. Each press explains one report; a step is a press of its own.
    bool ExplainsReport(int index, uint64_t readEvent);
    std::string Describe(const Key& key) const;

private:
    class Port;
    struct Interval {
        uint64_t from, to;  // held after event `from` until event `to` (UINT64_MAX: still held)
    };
    struct Reported {
        std::size_t presses = 0;  // presses of the key that explained a report
        uint64_t lastRead = 0;    // the driver's read event at the last report
    };
    struct ModuleKeys {
        std::vector<uint8_t> data;  // the data block as the display would send it
        bool present = true;
    };

    void Send(const std::vector<uint8_t>& bytes);
    void Tell(LineEvent::Kind kind, uint64_t port, const unsigned char* bytes = nullptr, int length = 0)
    {
        if (lineObserver) lineObserver(LineEvent{kind, port, bytes, length});
    }
    int Take(unsigned char* buffer, int max);
    void Written(Port& port, const unsigned char* bytes, int length);
    // A write's time on the line, and the writer held as the transport holds it.
    void Timed(int length);
    void Closed(Port& port);
    void BeginEvent();
    void Holding(int index, bool held);
    void SetKey(const Key& key, bool pressed);
    void SendModuleData(uint16_t type);
    ModuleKeys& ModuleOf(uint16_t type);

    const ModelInfo& model;
    uint32_t characterUs = 0;
    Transport transport = Transport::Uart;
    std::function<int64_t()> clockMs;
    std::function<void(int64_t)> holdMs;
    int64_t lineFreeUs = 0;
    std::vector<LineWrite> writes;
    bool plugged = true;
    bool failWrites = false;
    bool ignoreQueries = false;
    uint64_t queries = 0;
    uint64_t connection = 1;
    Port* openPort = nullptr;
    std::unique_ptr<displaysim::OutputDecoder> decoder;
    std::unique_ptr<displaysim::ModularDisplay> modules;
    displaysim::DisplayKeyState sornKeys;
    std::map<uint16_t, ModuleKeys> moduleKeys;
    std::vector<uint8_t> cells;  // Sorn: text then status
    uint64_t framesWithContent = 0;
    uint64_t bytesReceived = 0;

    // Bytes on their way to the driver, each with the event that made it.
    std::vector<std::pair<uint8_t, uint64_t>> input;
    uint64_t event = 0;
    uint64_t readEvent = 0;
    std::map<int, int> holders;  // keys of the display holding each index
    std::map<int, std::vector<Interval>> held;  // steps too, each held for no time
    std::map<int, Reported> reported;
    std::function<void(const LineEvent&)> lineObserver;
};
