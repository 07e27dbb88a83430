/*
 * Connects a person at a terminal with a DisplaySimulator in both directions. Frames from the
 * driver arrive through an observer set in the constructor and are printed by ShowFrame. In the
 * other direction Run reads lines, and Execute checks the arguments, calls the simulator and lets
 * ReportSent print what went out. Both directions write through Print, whose mutex keeps their
 * output apart. The simulator is held by reference and must outlive the console, whose destructor
 * still calls it.
 */
#include "SimulatorConsole.h"

#include "BrailleText.h"
#include "DisplaySimulator.h"
#include "MonotonicClock.h"

#include <algorithm>
#include <cstdio>
#include <istream>
#include <optional>
#include <ostream>
#include <sstream>
#include <stdexcept>

namespace displaysim {

namespace {
std::optional<unsigned> ParseHex(const std::string& token, unsigned max)
{
    // Accepts an optional 0x prefix and up to four digits, so the value is at most FFFF and
    // std::stoul cannot overflow. "0x1B" becomes "1B" and gives 27. A bare "0x" is too short to be
    // stripped and then fails on the x.
    std::string digits = token;
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) digits = digits.substr(2);
    if (digits.empty() || digits.size() > 4 || digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return std::nullopt;
    const unsigned value = static_cast<unsigned>(std::stoul(digits, nullptr, 16));
    if (value > max) return std::nullopt;
    return value;
}

std::optional<int> ParseDecimal(const std::string& token)
{
    // Four digits at most keep std::stoi in range, up to 9999. No sign is accepted; ParseSigned
    // deals with a minus.
    if (token.empty() || token.size() > 4 || token.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    return std::stoi(token);
}

std::optional<KeyMessage> ParseKeyMessage(const std::string& token)
{
    // A well-formed number is not enough: it must also have a row in the key message table. "2c"
    // gives Msg2C, while "25" parses but is refused.
    const std::optional<unsigned> id = ParseHex(token, 0xFF);
    if (!id) return std::nullopt;
    const KeyMessageInfo* info = FindKeyMessage(static_cast<uint8_t>(*id));
    if (info == nullptr) return std::nullopt;
    return info->message;
}

const char* kMessageError = "MSG must be one of 24 28 2B 2C 33 34";

std::string ModuleName(uint16_t type, uint16_t serial)
{
    // The text takes 16 characters and a terminator, as both numbers are 16 bits wide and print as
    // four digits.
    char text[32];
    std::snprintf(text, sizeof text, "%04X serial %04X", type, serial);
    return text;
}

std::optional<int> ParseSigned(const std::string& token)
{
    // Takes off one minus and negates the rest, so "-128" gives -128. A lone "-" leaves an empty
    // token and "--5" leaves "-5", and ParseDecimal refuses both.
    if (!token.empty() && token[0] == '-') {
        const std::optional<int> value = ParseDecimal(token.substr(1));
        if (!value) return std::nullopt;
        return -*value;
    }
    return ParseDecimal(token);
}
}

SimulatorConsole::SimulatorConsole(DisplaySimulator& simulator, std::ostream& out)
    : simulator(simulator), out(out), startNs(MonotonicNs())
{
    // Frames sent before the console existed are not reported: if the last one has sequence 7,
    // reporting starts at 8.
    const std::vector<SentFrame> sent = simulator.SentFrames();
    if (!sent.empty()) nextSent = sent.back().sequence + 1;
    // Set last, when the start time and nextSent are in place, because a frame may be shown as
    // soon as the observer is known.
    simulator.SetFrameObserver([this](const DecodedFrame& frame) { ShowFrame(frame); });
}

SimulatorConsole::~SimulatorConsole()
{
    // The observer holds this console's this pointer, so it has to be taken out before the members
    // go away.
    simulator.SetFrameObserver(nullptr);
}

const char* SimulatorConsole::HelpText()
{
    return "Commands (MSG and bytes in hex, KEY and CELL in decimal):\n"
           "  press MSG KEY     press key KEY of key message MSG and send the message\n"
           "                    (MSG 24 28 2B 34: keys 1-8; 2C 33: keys 1-16; key 1 is bit 0)\n"
           "  release MSG KEY   release it again\n"
           "  keys MSG          send the current field of key message MSG again\n"
           "  field MSG VALUE   set the whole field of MSG to VALUE (hex) and send it\n"
           "  route CELL        press and release routing key CELL (1-88), bitmap message 22\n"
           "  route27 CELL      routing key CELL (1-255) with message 27, then 27 00\n"
           "  raw HEX...        send bytes as they are, e.g. raw 1b 24 01\n"
           "  cells             show the cells\n"
           "  stats             frames received so far, by kind\n"
           "  unplug            close the display's end of the line (the driver's writes fail)\n"
           "  plug              a new line behind the same link\n"
           "  help              this text\n"
           "  quit              end (so do the end of input and Ctrl-C)\n"
           "Modular displays (TYPE in hex, e.g. 4190):\n"
           "  modules           the modules, whether plugged in and acknowledged, their cells\n"
           "  module add TYPE   plug a module in / module remove TYPE: pull it out\n"
           "  mdata TYPE HEX... a data block of the module (flags byte first)\n"
           "  mroute CELL       press and release routing key CELL of the braille module\n"
           "  mstep N COUNT     COUNT steps (-128 to 127) of step counter N of the braille module\n";
}

void SimulatorConsole::Print(const std::string& text)
{
    // Held over the text, the newline and the flush, so a text of several lines handed over in one
    // call stays together. The flush shows it at once even when the output is a pipe.
    std::lock_guard<std::mutex> lock(outMutex);
    out << text << '\n';
    out.flush();
}

std::string SimulatorConsole::Stamp(int64_t ns) const
{
    char buffer[32];
    // Seconds since the console was created, with milliseconds: 1500000000 ns after the start
    // prints as 1.500, padded to nine characters so that the columns line up.
    std::snprintf(buffer, sizeof buffer, "[%9.3f] ", static_cast<double>(ns - startNs) / 1e9);
    return buffer;
}

std::string SimulatorConsole::CellsLine(const std::vector<uint8_t>& cells) const
{
    // The first textCells cells are text and the rest are status cells. With 40 text cells, 42
    // cells print as 40, a bar and 2; without status cells there is no bar. The minimum below
    // keeps the range inside a vector shorter than the text part.
    const std::size_t text = static_cast<std::size_t>(simulator.Config().textCells);
    std::string line = BrailleText(std::vector<uint8_t>(cells.begin(), cells.begin() + std::min(text, cells.size())));
    if (cells.size() > text)
        line += " | " + BrailleText(std::vector<uint8_t>(cells.begin() + text, cells.end()));
    return line;
}

void SimulatorConsole::ShowFrame(const DecodedFrame& frame)
{
    // The time is that of the frame's first byte, not of its completion or of the printing.
    const std::string stamp = Stamp(frame.firstByteNs);
    // Taken from the stamp's real length, so the hex line stays aligned even when a long run makes
    // the stamp wider.
    const std::string indent(stamp.size(), ' ');
    switch (frame.kind) {
    case FrameKind::Cells:
        // Both lines go out in a single Print call; with two calls, other output could come
        // between the cells and their bytes.
        Print(stamp + "cells " + CellsLine(frame.payload) + "\n" + indent + HexBytes(frame.wire));
        break;
    case FrameKind::Startup05:
    case FrameKind::Startup12:
        Print(stamp + "start-up command " + HexBytes(frame.wire));
        break;
    case FrameKind::Incomplete:
        Print(stamp + "incomplete frame (" + std::to_string(frame.payload.size()) + " bytes after the identifier): "
              + HexBytes(frame.wire));
        break;
    case FrameKind::Unknown:
        Print(stamp + "unknown: " + HexBytes(frame.wire));
        break;
    case FrameKind::ModuleQuery:
        Print(stamp + "module query " + HexBytes(frame.wire));
        break;
    case FrameKind::ModuleAck:
        Print(stamp + "module " + ModuleName(frame.moduleType, frame.moduleSerial) + " acknowledged");
        break;
    case FrameKind::ModuleCells:
        Print(stamp + "module " + ModuleName(frame.moduleType, frame.moduleSerial) + " cells "
              + BrailleText(frame.payload) + "\n" + indent + HexBytes(frame.wire));
        break;
    }
}

// Prints the frames not yet reported and moves nextSent past them, so each is shown once. This
// relies on SentFrames listing them in rising sequence. Frames are printed even when ok is false,
// because part of a command may have gone out before it failed. The result is true so that a
// command can return it directly and keep the console running.
bool SimulatorConsole::ReportSent(bool ok)
{
    for (const SentFrame& frame : simulator.SentFrames()) {
        if (frame.sequence < nextSent) continue;
        Print(Stamp(frame.lastByteNs) + "sent " + HexBytes(frame.bytes));
        nextSent = frame.sequence + 1;
    }
    if (!ok)
        Print(simulator.IsPlugged() ? "not sent: the driver's side did not take the bytes"
                                    : "not sent: the display is unplugged (plug)");
    return true;
}

bool SimulatorConsole::Execute(const std::string& line)
{
    // Words are split at white space and there is no quoting. A blank line does nothing and keeps
    // the console running.
    std::istringstream words(line);
    std::string command;
    if (!(words >> command)) return true;
    std::vector<std::string> args;
    for (std::string word; words >> word;) args.push_back(word);
    // Returns true because a mistyped command must not end Run.
    auto usage = [this](const std::string& text) {
        Print("usage: " + text);
        return true;
    };

    // An exception from the simulator or a helper is printed below as an error of this one
    // command, and the session goes on.
    try {
        if (command == "quit" || command == "exit") return false;
        if (command == "help" || command == "?") {
            Print(HelpText());
            return true;
        }
        if (command == "press" || command == "release") {
            if (args.size() != 2) return usage(command + " MSG KEY");
            const std::optional<KeyMessage> message = ParseKeyMessage(args[0]);
            if (!message) return usage(kMessageError);
            const std::optional<int> key = ParseDecimal(args[1]);
            // The message is already known to be valid here, so InfoOf finds its row. The limit
            // follows the message: key 9 is accepted for 2C, which has 16 keys, and refused for
            // 24, which has 8.
            const int keys = InfoOf(*message).keys;
            if (!key || *key < 1 || *key > keys) return usage("KEY must be 1 to " + std::to_string(keys));
            return ReportSent(command == "press" ? simulator.PressKey(*message, *key)
                                           : simulator.ReleaseKey(*message, *key));
        }
        if (command == "keys") {
            if (args.size() != 1) return usage("keys MSG");
            const std::optional<KeyMessage> message = ParseKeyMessage(args[0]);
            if (!message) return usage(kMessageError);
            return ReportSent(simulator.SendKeyState(*message));
        }
        if (command == "field") {
            if (args.size() != 2) return usage("field MSG VALUE");
            const std::optional<KeyMessage> message = ParseKeyMessage(args[0]);
            if (!message) return usage(kMessageError);
            // The widest value the message can carry: two bytes for 16 keys, one byte for 8.
            const unsigned max = InfoOf(*message).keys == 16 ? 0xFFFF : 0xFF;
            const std::optional<unsigned> value = ParseHex(args[1], max);
            if (!value) return usage(max == 0xFF ? "VALUE must be 00 to FF" : "VALUE must be 0000 to FFFF");
            return ReportSent(simulator.SendKeyField(*message, static_cast<uint16_t>(*value)));
        }
        if (command == "route" || command == "route27") {
            // A bitmap of at most 11 bytes has 88 bits, one per cell. Message 27 carries the cell
            // number in one byte, where 0 means released, which leaves 1 to 255.
            const int max = command == "route" ? 88 : 255;
            // A wrong number of arguments becomes an empty value too, so the check below covers
            // both mistakes.
            const std::optional<int> cell = args.size() == 1 ? ParseDecimal(args[0]) : std::nullopt;
            if (!cell || *cell < 1 || *cell > max) return usage(command + " CELL (1 to " + std::to_string(max) + ")");
            return ReportSent(command == "route" ? simulator.Route(*cell) : simulator.Route27(*cell));
        }
        if (command == "raw") {
            if (args.empty()) return usage("raw HEX...");
            // All bytes are parsed before any is sent, so a typing error in the last one sends
            // nothing. No 1B is doubled here: whoever types a frame has to double it in the
            // payload.
            std::vector<uint8_t> bytes;
            for (const std::string& arg : args) {
                const std::optional<unsigned> b = ParseHex(arg, 0xFF);
                if (!b) return usage("raw HEX... (bytes 00 to FF, not \"" + arg + "\")");
                bytes.push_back(static_cast<uint8_t>(*b));
            }
            return ReportSent(simulator.SendRaw(bytes));
        }
        if (command == "modules") {
            std::string text;
            for (const DisplayModule& m : simulator.Modules()) {
                if (!text.empty()) text += "\n";
                text += ModuleName(m.type, m.serial) + (m.present ? " plugged in" : " pulled out")
                        + (m.acknowledged ? ", acknowledged" : "");
                // Only modules with cells get a braille part; the others end after their state.
                if (m.cells > 0) text += ": " + BrailleText(m.shown);
            }
            Print(text.empty() ? "this display has no modules" : text);
            return true;
        }
        if (command == "module") {
            // The type has a value only when there are exactly two arguments. The next line tests
            // it first, and that is what makes reading args[0] there valid.
            const std::optional<unsigned> type = args.size() == 2 ? ParseHex(args[1], 0xFFFF) : std::nullopt;
            if (!type || (args[0] != "add" && args[0] != "remove")) return usage("module add|remove TYPE");
            return ReportSent(simulator.SetModulePresent(static_cast<uint16_t>(*type), args[0] == "add"));
        }
        if (command == "mdata") {
            const std::optional<unsigned> type = !args.empty() ? ParseHex(args[0], 0xFFFF) : std::nullopt;
            // Needs the type and at least one data byte; the loop below starts at 1 to skip the
            // type.
            if (!type || args.size() < 2) return usage("mdata TYPE HEX...");
            std::vector<uint8_t> data;
            for (std::size_t i = 1; i < args.size(); ++i) {
                const std::optional<unsigned> b = ParseHex(args[i], 0xFF);
                if (!b) return usage("mdata TYPE HEX... (bytes 00 to FF, not \"" + args[i] + "\")");
                data.push_back(static_cast<uint8_t>(*b));
            }
            return ReportSent(simulator.SendModuleData(static_cast<uint16_t>(*type), data));
        }
        if (command == "mroute") {
            // Only the form of the number is checked here; the cell goes to the simulator without
            // a range test.
            const std::optional<int> cell = args.size() == 1 ? ParseDecimal(args[0]) : std::nullopt;
            if (!cell) return usage("mroute CELL");
            return ReportSent(simulator.ModuleRoute(*cell));
        }
        if (command == "mstep") {
            const std::optional<int> counter = args.size() == 2 ? ParseDecimal(args[0]) : std::nullopt;
            // The count may be negative, hence ParseSigned, while the counter number may not.
            const std::optional<int> count = args.size() == 2 ? ParseSigned(args[1]) : std::nullopt;
            if (!counter || !count) return usage("mstep N COUNT");
            return ReportSent(simulator.ModuleSteps(*counter, *count));
        }
        if (command == "cells") {
            const std::vector<uint8_t> cells = simulator.Cells();
            Print(CellsLine(cells) + "\n" + HexBytes(cells));
            return true;
        }
        if (command == "stats") {
            // One copy of the state serves the whole line, so the loop does not ask the simulator
            // again for each count.
            const DisplayState state = simulator.State();
            std::string text = std::to_string(state.receivedBytes) + " bytes received";
            // Walks the kinds by number, which needs the FrameKind values to run from 0 to
            // kFrameKindCount - 1 without gaps.
            for (int k = 0; k < kFrameKindCount; ++k)
                text += "; " + std::string(FrameKindName(static_cast<FrameKind>(k))) + " "
                        + std::to_string(state.frameCounts[static_cast<std::size_t>(k)]);
            Print(text);
            return true;
        }
        if (command == "unplug") {
            simulator.Unplug();
            Print("unplugged: " + simulator.LinkPath() + " dangles, the driver's writes fail");
            return true;
        }
        if (command == "plug") {
            // Plug has to come before the message, which shows the slave path of the new line.
            simulator.Plug();
            Print("plugged: " + simulator.LinkPath() + " -> " + simulator.SlavePath());
            return true;
        }
    } catch (const std::exception& e) {
        Print(std::string("error: ") + e.what());
        return true;
    }
    Print("unknown command \"" + command + "\" (help lists the commands)");
    return true;
}

void SimulatorConsole::Run(std::istream& in)
{
    // Ends at quit, at the end of the input or when a read fails. A last line without a newline is
    // still run.
    for (std::string line; std::getline(in, line);)
        if (!Execute(line)) return;
}

} // namespace displaysim
