/*
 * Simulates a braille display and its cable, so that a driver can run without hardware. What is
 * written to the Port handed out by Open is timed, decoded and shown as cells. Key actions and a
 * modular display's answers are encoded and queued as input, which Take hands to a polled port's
 * Read or to TakeBackgroundInput. An event counter stamps both the queued bytes and the intervals
 * in which keys are down, and ExplainsReport compares the two to judge a key report.
 */
#include "SimulatedDisplay.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "ByteLog.h"
#include "ModuleOutputDecoder.h"
#include "SornKeyFrames.h"
#include "SornOutputDecoder.h"

using displaysim::DecodedFrame;
using displaysim::FrameKind;
using displaysim::KeyMessage;

namespace {
// The end of an interval whose key is still down; as the largest value it passes the comparison in
// ExplainsReport.
constexpr uint64_t kStillHeld = UINT64_MAX;

// One bit for each text cell, rounded up to whole bytes: 18 cells take (18 + 7) / 8 = 3 bytes, 80
// take 10. The result stays between 1 and the longest bitmap a frame holds.
int RoutingBytes(const ModelInfo& model)
{
    int bytes = (model.textCells + 7) / 8;
    return std::min(std::max(bytes, 1), displaysim::SornKeyFrames::kRoutingBitmapMaxBytes);
}

// Where a group of keys lies in a module's data block, and the flag bit that carries it.
struct ModuleGroup {
    SimulatedDisplay::Group group;
    uint16_t type;
    // Index of the group's first byte. Key n is bit (n - 1) % 8 of byte offset + (n - 1) / 8, so
    // routing key 10 of 0x4180 is bit 1 of byte 9. High is the exception: its one key is bit 7.
    int offset;
    int keys;
    // A bit number, not a mask: the flags 1, 2 and 3 of 0x4180 together make 0x0E.
    int flag;
};

// The layouts of the data blocks, as the display sends them (the reading of the protocol's
// module table by this test, kept apart from the driver's).
const ModuleGroup kModuleGroups[] = {
    {SimulatedDisplay::Group::BrailleA, 0x4180, 6, 4, 1},
    {SimulatedDisplay::Group::BrailleB, 0x4180, 7, 8, 2},
    {SimulatedDisplay::Group::Routing, 0x4180, 8, 80, 3},
    {SimulatedDisplay::Group::BrailleA, 0x4181, 5, 4, 1},
    {SimulatedDisplay::Group::BrailleB, 0x4181, 6, 8, 2},
    {SimulatedDisplay::Group::Routing, 0x4181, 7, 64, 3},
    {SimulatedDisplay::Group::Status, 0x4190, 2, 8, 1},
    {SimulatedDisplay::Group::Low, 0x4191, 3, 7, 1},
    {SimulatedDisplay::Group::High, 0x4191, 3, 1, 1},
    {SimulatedDisplay::Group::Word, 0x4191, 4, 16, 1},
    {SimulatedDisplay::Group::Low, 0x4192, 3, 7, 1},
    {SimulatedDisplay::Group::High, 0x4192, 3, 1, 1},
    {SimulatedDisplay::Group::A4193, 0x4193, 2, 8, 1},
    {SimulatedDisplay::Group::B4193, 0x4193, 3, 5, 1},
    {SimulatedDisplay::Group::C4193, 0x4193, 4, 8, 1},
};

// Block lengths with the flag byte included. Each group must end within its block: the 80 routing
// keys of 0x4180 start at byte 8 and take 10 bytes, which makes 18. The constructor uses at(), so
// a module type without an entry throws.
const std::map<uint16_t, int> kDataLength = {{0x4180, 18}, {0x4181, 15}, {0x4190, 3},
                                             {0x4191, 6},  {0x4192, 10}, {0x4193, 9}};

bool HasContent(const std::vector<uint8_t>& cells)
{
    return std::any_of(cells.begin(), cells.end(), [](uint8_t c) { return c != 0; });
}
}

// The driver's end of the line. It refers back to the display, which must outlive it, as even the
// destructor reports there.
class SimulatedDisplay::Port : public SerialPort {
public:
    Port(SimulatedDisplay& display, uint64_t connection, PortMode mode)
        : display(display), connection(connection), mode(mode)
    {
    }
    ~Port() override { display.Closed(*this); }

    bool Write(const unsigned char* bytes, int length) override
    {
        if (!Alive() || display.failWrites) {
            // The bytes of a failed write are told to the listener but reach neither the timing
            // nor the decoder.
            display.Tell(LineEvent::Kind::WriteFailed, Id(), bytes, length);
            return false;
        }
        display.Written(*this, bytes, length);
        // Told once the write returns (a UART's holds its caller): what the window took in
        // meanwhile came before the writer learnt that it went through.
        display.Tell(LineEvent::Kind::Written, Id(), bytes, length);
        ByteLog::Record(ByteLog::Direction::Sent, bytes, static_cast<std::size_t>(length));
        return true;
    }
    uint32_t CharacterMicros() const override { return display.characterUs; }
    int Read(unsigned char* buffer, int max) override
    {
        // The input of a reader-thread port is fetched by TakeBackgroundInput, so a direct read
        // finds nothing.
        if (mode != PortMode::Polling) return 0;
        if (!Alive()) {
            display.Tell(LineEvent::Kind::ReadFailed, Id());
            // -1 means that the line is gone, 0 that nothing is waiting.
            return -1;
        }
        const int n = display.Take(buffer, max);
        if (n > 0) ByteLog::Record(ByteLog::Direction::Read, buffer, static_cast<std::size_t>(n));
        return n;
    }
    // Plug raises the display's number, so a port opened before an unplugging stays dead once the
    // cable is back; the driver has to open a new one.
    bool Alive() const { return display.plugged && connection == display.connection; }

    SimulatedDisplay& display;
    const uint64_t connection;
    const PortMode mode;
};

SimulatedDisplay::SimulatedDisplay(const ModelInfo& model) : model(model), sornKeys(RoutingBytes(model))
{
    if (Modular()) {
        decoder = std::make_unique<displaysim::ModuleOutputDecoder>();
        modules = std::make_unique<displaysim::ModularDisplay>(model.textCells);
        for (const displaysim::DisplayModule& m : modules->Modules()) {
            ModuleKeys keys;
            keys.data.assign(static_cast<std::size_t>(kDataLength.at(m.type)), 0);
            if (m.type == 0x4191 || m.type == 0x4192) keys.data[3] = 0x80;  // bit 7 set: key up
            moduleKeys[m.type] = keys;
        }
    } else {
        decoder = std::make_unique<displaysim::SornOutputDecoder>(model.textCells + model.statusCells);
        // Text cells first, status cells behind them; Text and Status cut the vector at textCells.
        cells.assign(static_cast<std::size_t>(model.textCells + model.statusCells), 0);
    }
}

// --- The cable ---

void SimulatedDisplay::Unplug()
{
    // Shown cells, held keys and openPort stay as they are; the open port turns dead through
    // Alive.
    plugged = false;
    input.clear();
    // Whatever Flush yields is dropped: a frame cut short here must not run into the first bytes
    // of the next connection.
    std::vector<DecodedFrame> cut;
    decoder->Flush(cut);
}

void SimulatedDisplay::Plug()
{
    // Raising the number while the cable is in would kill the port that is open.
    if (plugged) return;
    plugged = true;
    ++connection;
}

// --- The driver's side ---

std::unique_ptr<SerialPort> SimulatedDisplay::Open(const char* portText, const PortOptions& options)
{
    if (!portText || std::strcmp(portText, kPort) != 0 || !plugged) return nullptr;
    // A dead port does not stand in the way, even if the driver still holds it: openPort moves on
    // to the new one.
    if (openPort && openPort->Alive()) return nullptr;  // the port is taken
    auto port = std::make_unique<Port>(*this, connection, options.mode);
    openPort = port.get();
    Tell(LineEvent::Kind::Opened, port->Id());
    lineFreeUs = 0;  // what an earlier port left on the line is gone with it
    input.clear();
    return port;
}

void SimulatedDisplay::Closed(Port& port)
{
    Tell(LineEvent::Kind::Closed, port.Id());
    // An older port may be destroyed after its successor was opened; it must not take away the new
    // one's pointer and input.
    if (openPort != &port) return;
    openPort = nullptr;
    input.clear();
}

int SimulatedDisplay::Take(unsigned char* buffer, int max)
{
    // One event's bytes at a time: the host hears of what the driver made of them before the
    // next event is read, so each report can be told apart by the event it follows.
    int n = 0;
    // The first byte is taken whatever its event, further ones only if they share it. With bytes
    // of events 5, 5 and 6 waiting, one call returns two bytes and leaves readEvent at 5, the next
    // returns the third.
    while (n < max && !input.empty() && (n == 0 || input.front().second == readEvent)) {
        buffer[n++] = input.front().first;
        readEvent = std::max(readEvent, input.front().second);
        input.erase(input.begin());
    }
    return n;
}

// Plays one read of a reader thread. Without an open port of that mode the result stays at its
// defaults; a dead port gives failed, with the id of the port it belongs to.
SimulatedDisplay::BackgroundInput SimulatedDisplay::TakeBackgroundInput()
{
    BackgroundInput in;
    if (!openPort || openPort->mode != PortMode::ReaderThread) return in;
    in.port = openPort->Id();
    if (!openPort->Alive()) {
        in.failed = true;
        Tell(LineEvent::Kind::ReadFailed, in.port);
        return in;
    }
    // Room for 256 bytes, then cut to what Take returned; the rest of a longer event waits for the
    // next call.
    in.bytes.resize(256);
    in.bytes.resize(static_cast<std::size_t>(Take(in.bytes.data(), static_cast<int>(in.bytes.size()))));
    if (!in.bytes.empty()) ByteLog::Record(ByteLog::Direction::Read, in.bytes.data(), in.bytes.size());
    return in;
}

const char* SimulatedDisplay::Name(Transport transport)
{
    switch (transport) {
    case Transport::Uart:
        return "UART";
    case Transport::UsbBridge:
        return "USB bridge";
    case Transport::Bluetooth:
        return "Bluetooth";
    }
    return "";
}

// Until a clock is given here, Timed does nothing: writes take no virtual time and are not
// recorded.
void SimulatedDisplay::SetLine(uint32_t us, Transport kind, std::function<int64_t()> clock,
                               std::function<void(int64_t)> hold)
{
    characterUs = us;
    transport = kind;
    clockMs = std::move(clock);
    holdMs = std::move(hold);
}

void SimulatedDisplay::Timed(int length)
{
    if (!clockMs) return;
    const int64_t now = clockMs() * 1000;
    // The last value is how long these bytes wait behind earlier ones, so it is taken before
    // lineFreeUs moves on.
    writes.push_back({now, length, std::max<int64_t>(0, lineFreeUs - now)});
    lineFreeUs = std::max(now, lineFreeUs) + static_cast<int64_t>(length) * characterUs;
    // The writer goes on once what is left fits the buffers on the way.
    const int64_t buffered = transport == Transport::Uart ? 0 : transport == Transport::UsbBridge ? 256 : 4096;
    // With 1000 us a character and an idle line, 300 bytes hold the writer of a UART for 300 ms
    // and that of a USB bridge for 44 ms, as 256 of them fit its buffer. Over Bluetooth they do
    // not hold it at all.
    const int64_t holdUs = lineFreeUs - now - buffered * characterUs;
    // Rounded up, so that the writer does not go on early: 1500 us become 2 ms.
    if (holdUs > 0 && holdMs) holdMs((holdUs + 999) / 1000);
}

void SimulatedDisplay::Written(Port&, const unsigned char* bytes, int length)
{
    // The hold comes before the decoding, so cells change and answers are queued only after it.
    Timed(length);
    bytesReceived += static_cast<uint64_t>(length);
    std::vector<DecodedFrame> frames;
    for (int i = 0; i < length; ++i) decoder->Feed(bytes[i], 0, frames);
    for (const DecodedFrame& frame : frames) {
        if (frame.kind == FrameKind::Cells) {
            // A payload shorter than the display leaves the cells behind it unchanged; a longer
            // one is cut.
            std::copy_n(frame.payload.begin(), std::min(frame.payload.size(), cells.size()), cells.begin());
            if (HasContent(frame.payload)) ++framesWithContent;
        } else if (modules) {
            if (frame.kind == FrameKind::ModuleCells && HasContent(frame.payload)) ++framesWithContent;
            // The comma operator counts the query before the flag is looked at, so an ignored
            // query is counted too and merely gets no answer.
            if (frame.kind == FrameKind::ModuleQuery && (++queries, ignoreQueries)) continue;
            // The display answers at once: its modules to a query.
            Send(modules->Answer(frame));
        }
    }
}

void SimulatedDisplay::Send(const std::vector<uint8_t>& bytes)
{
    // Without a port open on the line, what the display sends is lost.
    if (!openPort || !openPort->Alive()) return;
    // The bytes carry the number of the event begun last, so an answer to a write shares it with
    // the key action before it.
    for (uint8_t b : bytes) input.emplace_back(b, event);
}

// --- What the display shows ---

std::vector<uint8_t> SimulatedDisplay::Text() const
{
    if (!modules) return std::vector<uint8_t>(cells.begin(), cells.begin() + model.textCells);
    const displaysim::DisplayModule* braille = modules->Find(modules->BrailleType());
    return braille->shown;
}

std::vector<uint8_t> SimulatedDisplay::Status() const
{
    // Empty for a model without status cells, as the cells then end at textCells.
    if (!modules) return std::vector<uint8_t>(cells.begin() + model.textCells, cells.end());
    const displaysim::DisplayModule* status = modules->Find(0x4190);
    return status->shown;
}

bool SimulatedDisplay::ShowsText() const { return !modules || modules->Find(modules->BrailleType())->present; }

// The count is tested first, so that 0x4190 is not looked up for a model without status cells.
bool SimulatedDisplay::ShowsStatus() const { return model.statusCells > 0 && (!modules || modules->Find(0x4190)->present); }

// --- Keys ---

std::vector<SimulatedDisplay::Key> SimulatedDisplay::Keys() const
{
    std::vector<Key> keys;
    auto add = [&keys](Group group, int from, int to) {
        for (int n = from; n <= to; ++n) keys.push_back({group, n});
    };
    if (!modules) {
        add(Group::Keys24, 1, 8);
        add(Group::Keys2C, 1, 10);
        add(Group::Braille2B, 1, 8);
        add(Group::Routing, 1, model.textCells);
        return keys;
    }
    // The list follows the order of the table and leaves out modules the model lacks or that are
    // taken off, so it changes with SetModulePresent.
    for (const ModuleGroup& g : kModuleGroups) {
        auto found = moduleKeys.find(g.type);
        if (found == moduleKeys.end() || !found->second.present) continue;
        add(g.group, 1, g.keys);
    }
    return keys;
}

// The index under which the driver is expected to report the key. -1 means that it has none, and
// Holding then records nothing.
int SimulatedDisplay::IndexOf(const Key& key) const
{
    const int n = key.number;
    switch (key.group) {
    case Group::Keys24: return n;
    case Group::Keys2C: return 40 + n;
    case Group::Braille2B: return model.brailleKeyboard ? -1 : 30 + n;
    case Group::Routing: return 128 + n;
    case Group::BrailleA: return 30 + 3 * n;  // 33, 36, 39, 42
    // The numbers between belong to Steps: counter 0 uses 31 and 32, counter 1 uses 34 and 35.
    case Group::BrailleB: return n;
    case Group::Status: return 60 + n;
    // Both 0x4191 and 0x4192 have this group, numbered from 7 on the first and from 65 on the
    // second. The model's modules decide, whether present or not.
    case Group::Low: return moduleKeys.count(0x4191) ? 6 + n : 64 + n;
    case Group::High: return 45;
    case Group::Word: return 10 + n;
    case Group::A4193: return 6 + n;
    case Group::B4193: {
        // Not in ascending order: key 2 gives 73 and key 3 gives 72. The key number must be 1 to
        // 5.
        static const int kIndexes[] = {71, 73, 72, 74, 76};
        return kIndexes[n - 1];
    }
    case Group::C4193: return 64 + n;
    }
    return -1;
}

std::string SimulatedDisplay::Describe(const Key& key) const
{
    // Indexed by the value of Group, so the names must keep the order of that enum.
    static const char* const kNames[] = {"24", "2C", "2B", "routing", "A", "B", "status", "low", "high", "word",
                                         "4193A", "4193B", "4193C"};
    return std::string(kNames[static_cast<int>(key.group)]) + "." + std::to_string(key.number);
}

// Has to come before the key change and the sending it belongs to, since intervals and queued
// bytes take the current number.
void SimulatedDisplay::BeginEvent() { ++event; }

// Counts holders by index because keys of two modules can share one: BrailleB 7 and A4193 1 are
// both 7. The first holder opens an interval and the last one closes it; a release without a press
// is ignored.
void SimulatedDisplay::Holding(int index, bool isHeld)
{
    if (index < 0) return;
    int& count = holders[index];
    if (isHeld) {
        if (count++ == 0) held[index].push_back({event, kStillHeld});
    } else if (count > 0 && --count == 0) {
        held[index].back().to = event;
    }
}

// Judges a report made after bytes of readEvent were read: it must use up the next unreported
// press or repeat the last one. For a key down from event 3 to 5, reports at 3, 4 and 7 pass, the
// last because the read before it was at 4. One more at 8 fails, since 5 lies before 7.
bool SimulatedDisplay::ExplainsReport(int index, uint64_t readEvent)
{
    std::vector<Interval>& presses = held[index];
    Reported& last = reported[index];
    const uint64_t previousRead = last.lastRead;
    last.lastRead = readEvent;
    if (last.presses < presses.size() && presses[last.presses].from <= readEvent) {
        ++last.presses;
        return true;
    }
    // No new press: the key must have stayed down since the last report of it.
    return last.presses > 0 && presses[last.presses - 1].to >= previousRead;
}

SimulatedDisplay::ModuleKeys& SimulatedDisplay::ModuleOf(uint16_t type) { return moduleKeys.at(type); }

void SimulatedDisplay::SendModuleData(uint16_t type)
{
    ModuleKeys& keys = ModuleOf(type);
    uint8_t flags = 0;
    // A block carries the state of all the module's keys, not just the change, so the flags of all
    // its groups are set.
    for (const ModuleGroup& g : kModuleGroups)
        if (g.type == type) flags = static_cast<uint8_t>(flags | (1u << g.flag));
    keys.data[0] = flags;
    Send(modules->DataBlock(type, keys.data));
}

void SimulatedDisplay::SetKey(const Key& key, bool pressed)
{
    if (!modules) {
        std::vector<uint8_t> frame;
        switch (key.group) {
        case Group::Keys24:
            frame = pressed ? sornKeys.Press(KeyMessage::Msg24, key.number) : sornKeys.Release(KeyMessage::Msg24, key.number);
            break;
        case Group::Keys2C:
            frame = pressed ? sornKeys.Press(KeyMessage::Msg2C, key.number) : sornKeys.Release(KeyMessage::Msg2C, key.number);
            break;
        case Group::Braille2B:
            frame = pressed ? sornKeys.Press(KeyMessage::Msg2B, key.number) : sornKeys.Release(KeyMessage::Msg2B, key.number);
            break;
        case Group::Routing:
            frame = pressed ? sornKeys.PressRouting(key.number) : sornKeys.ReleaseRouting(key.number);
            break;
        default:
            throw std::invalid_argument("no such key on this display");
        }
        // The key counts as held even if Send drops the frame for want of a live port.
        Holding(IndexOf(key), pressed);
        Send(frame);
        return;
    }
    for (const ModuleGroup& g : kModuleGroups) {
        // A group can be listed for two types, as Routing is for 0x4180 and 0x4181; the row of the
        // type this model has is used.
        if (g.group != key.group || !moduleKeys.count(g.type)) continue;
        ModuleKeys& keys = ModuleOf(g.type);
        if (!keys.present) return;
        int bit = key.number - 1;
        if (g.group == Group::High) bit = 7;
        uint8_t& byte = keys.data[static_cast<std::size_t>(g.offset + bit / 8)];
        const uint8_t mask = static_cast<uint8_t>(1u << (bit % 8));
        // Bit 7 of the key byte of 0x4191 and 0x4192 is clear while its key is down.
        const bool setWhenPressed = g.group != Group::High;
        // For High both sides are turned round: a press clears the bit and a release sets it.
        if (pressed == setWhenPressed)
            byte = static_cast<uint8_t>(byte | mask);
        else
            byte = static_cast<uint8_t>(byte & ~mask);
        Holding(IndexOf(key), pressed);
        SendModuleData(g.type);
        return;
    }
    throw std::invalid_argument("no such key on this display");
}

void SimulatedDisplay::Press(const Key& key)
{
    BeginEvent();
    SetKey(key, true);
}

void SimulatedDisplay::Release(const Key& key)
{
    BeginEvent();
    SetKey(key, false);
}

void SimulatedDisplay::ReleaseAll()
{
    BeginEvent();
    for (auto& entry : holders)
        while (entry.second > 0) Holding(entry.first, false);
    if (!modules) {
        // Reset comes first, so that the frames built below show the keys up; they go out even if
        // none was down.
        sornKeys.Reset();
        for (KeyMessage message : {KeyMessage::Msg24, KeyMessage::Msg2C, KeyMessage::Msg2B})
            Send(sornKeys.CurrentFrame(message));
        Send(displaysim::SornKeyFrames::RoutingBitmap(std::vector<uint8_t>(static_cast<std::size_t>(RoutingBytes(model)), 0)));
        return;
    }
    for (auto& entry : moduleKeys) {
        std::fill(entry.second.data.begin(), entry.second.data.end(), 0);
        if (entry.first == 0x4191 || entry.first == 0x4192) entry.second.data[3] = 0x80;
        // A module taken off has its data cleared as well but sends nothing.
        if (entry.second.present) SendModuleData(entry.first);
    }
}

// Turns a counter of the braille module, so the display must be a modular one. Counter c lies in
// byte 2 + c, ahead of the first key group, which starts at byte 6 in 0x4180 and at byte 5 in
// 0x4181.
void SimulatedDisplay::Steps(int counter, int count)
{
    BeginEvent();
    const uint16_t type = modules->BrailleType();
    ModuleKeys& keys = ModuleOf(type);
    if (!keys.present || count == 0) return;
    // A copy, or the counts would stay in the stored block and go out again with the next key.
    std::vector<uint8_t> data = keys.data;
    data[0] = 0x01;
    // One signed byte, -2 going out as 0xFE, so count has to lie within -128 to 127.
    data[static_cast<std::size_t>(2 + counter)] = static_cast<uint8_t>(static_cast<int8_t>(count));
    const int index = 31 + 3 * counter + (count > 0 ? 0 : 1);
    // Each step is a press that begins and ends in this event: counter 1 turned by -2 adds two to
    // index 35.
    for (int i = 0; i < (count > 0 ? count : -count); ++i) held[index].push_back({event, event});
    Send(modules->DataBlock(type, data));
}

// A whole stroke in two events, so that Take hands out press and release separately. Cells count
// from 1, because the byte 0 is the release.
void SimulatedDisplay::Route27(int cell)
{
    BeginEvent();
    Holding(128 + cell, true);
    Send(displaysim::SornKeyFrames::RoutingByte(static_cast<uint8_t>(cell)));
    BeginEvent();
    Holding(128 + cell, false);
    Send(displaysim::SornKeyFrames::RoutingByte(0));
}

// Begins no event and records no press, so a key report made from these bytes finds no new press
// in ExplainsReport.
void SimulatedDisplay::Stray(const std::vector<uint8_t>& bytes) { Send(bytes); }

std::vector<uint16_t> SimulatedDisplay::ModuleTypes() const
{
    std::vector<uint16_t> types;
    for (const auto& entry : moduleKeys) types.push_back(entry.first);
    return types;
}

bool SimulatedDisplay::ModulePresent(uint16_t type) const
{
    auto found = moduleKeys.find(type);
    return found != moduleKeys.end() && found->second.present;
}

void SimulatedDisplay::SetModulePresent(uint16_t type, bool present)
{
    BeginEvent();
    ModuleKeys& keys = ModuleOf(type);
    if (keys.present == present) return;
    keys.present = present;
    if (!present) {
        // Its keys are up as far as anyone can tell: the driver lets them go.
        for (const ModuleGroup& g : kModuleGroups) {
            if (g.type != type) continue;
            for (int n = 1; n <= g.keys; ++n) {
                Key key{g.group, n};
                int bit = g.group == Group::High ? 7 : n - 1;
                uint8_t byte = keys.data[static_cast<std::size_t>(g.offset + bit / 8)];
                bool set = (byte >> (bit % 8)) & 1u;
                // True for a key that is down: a clear bit for High, a set one otherwise. Letting
                // go a key that was up could end the hold of another module's key with the same
                // index.
                if (set == (g.group != Group::High)) Holding(IndexOf(key), false);
            }
        }
        // Only after the loop, which needs the old bits to see what was down.
        std::fill(keys.data.begin(), keys.data.end(), 0);
        if (type == 0x4191 || type == 0x4192) keys.data[3] = 0x80;
    }
    Send(modules->SetPresent(type, present));
}
