/*
 * Turns one input line into a HostCommand by table lookup. Parse trims the line, splits off the
 * command word, finds it in kCommands and lets the entry's Args value choose how the rest is read.
 * Bad input goes through Invalid, which returns the error line inside the result instead of
 * throwing. Help prints from the same table, so a new command needs a row there and, if its
 * arguments have a new form, a new Args value with a case in Parse.
 */
#include "HostCommandParser.h"

#include <algorithm>
#include <cstddef>

namespace {

// The form of the arguments, kept apart from the command's kind: display, display-count and
// display-null share one kind and differ only here.
enum class Args {
    NoArgs,     // clear
    Text,       // init: rest of the line, may be empty
    Path,       // load: rest of the line, required
    Int32,      // sleep
    UInt32,     // power, wait, timer-every, timer-cost
    Cells,      // display 01 02, text ⠁⠃: hex bytes or Unicode braille
    CountCells, // display-count 5 01 02
    Count,      // display-null 5
    Bytes,      // forge-portdata 1B 24 01: hex bytes only
    RunHex,     // display-run 20 500 01 02
};

struct CommandSyntax {
    const char* name;
    HostCommandKind kind;
    Args args;
    const char* usage; // for help: the arguments and what the command does
};

// The commands a person needs first come first: help lists them in this order.
const CommandSyntax kCommands[] = {
    {"init", HostCommandKind::Init, Args::Text, "init COM1:9600,n,8,1   BrlInit with that port text, then whether the port opened"},
    {"text", HostCommandKind::Display, Args::Cells,
     "text CELLS             BrlDisplay: Unicode braille, or hex bytes (13 11 07)"},
    {"display", HostCommandKind::Display, Args::Cells, "display CELLS          the same"},
    {"status", HostCommandKind::DisplayStatus, Args::Cells, "status CELLS           BrlDisplayStatus"},
    {"clear", HostCommandKind::Clear, Args::NoArgs, "clear                  BrlClear"},
    {"refresh", HostCommandKind::Refresh, Args::NoArgs, "refresh                BrlRefresh"},
    {"sleep", HostCommandKind::Sleep, Args::Int32, "sleep 1 | sleep 0      BrlSleep"},
    {"timer", HostCommandKind::Timer, Args::NoArgs, "timer                  BrlTimer once"},
    {"timer-every", HostCommandKind::TimerEvery, Args::UInt32,
     "timer-every MS         BrlTimer every MS ms (0: never)"},
    {"wait", HostCommandKind::Wait, Args::UInt32, "wait MS                wait, showing keys as they come"},
    {"terminate", HostCommandKind::Terminate, Args::NoArgs, "terminate              BrlTerminate"},
    {"power", HostCommandKind::Power, Args::UInt32,
     "power EVENT            a power event to the driver's window (4 suspend, 7 resume)"},
    {"load", HostCommandKind::Load, Args::Path, "load PATH              load a driver"},
    {"unload", HostCommandKind::Unload, Args::NoArgs, "unload                 unload the driver"},
    {"quit", HostCommandKind::Quit, Args::NoArgs, "quit                   end (so does the end of the input)"},
    {"help", HostCommandKind::Help, Args::NoArgs, "help                   this list"},
    {"init-null", HostCommandKind::InitNull, Args::NoArgs, "init-null              BrlInit without a port text"},
    {"display-count", HostCommandKind::Display, Args::CountCells, "display-count N CELLS  BrlDisplay with count N"},
    {"display-null", HostCommandKind::Display, Args::Count, "display-null N         BrlDisplay without cells"},
    {"status-count", HostCommandKind::DisplayStatus, Args::CountCells,
     "status-count N CELLS   BrlDisplayStatus with count N"},
    {"status-null", HostCommandKind::DisplayStatus, Args::Count,
     "status-null N          BrlDisplayStatus without cells"},
    {"echo", HostCommandKind::Echo, Args::Text, "echo TEXT              print TEXT"},
    {"keycount", HostCommandKind::KeyCount, Args::NoArgs, "keycount               key callbacks so far"},
    {"threads", HostCommandKind::Threads, Args::NoArgs, "threads                threads of this process"},
    {"callback-display", HostCommandKind::CallbackDisplay, Args::UInt32,
     "callback-display 1|0   BrlDisplay from inside each key callback"},
    {"keyhook", HostCommandKind::KeyHook, Args::UInt32, "keyhook 1|2|0          show the keys typed into Windows"},
    {"forge-portdata", HostCommandKind::ForgePortData, Args::Bytes,
     "forge-portdata BYTES   post the input message with a buffer of our own"},
    {"timer-cost", HostCommandKind::TimerCost, Args::UInt32, "timer-cost N           time N BrlTimer calls"},
    {"display-run", HostCommandKind::DisplayRun, Args::RunHex,
     "display-run MS N BYTES a new text every MS ms, N of them, the first two cells numbering them"},
    {"keystate", HostCommandKind::KeyState, Args::UInt32, "keystate VK            is the key down in Windows"},
    {"other-thread", HostCommandKind::OtherThread, Args::Text,
     "other-thread sleep|display  BrlSleep 1 and 0, or BrlDisplay, from another thread"},
};

// Compares with the ASCII characters directly: isspace would depend on the locale and is undefined
// for negative char values, which UTF-8 bytes can be.
bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string Trim(const std::string& s)
{
    size_t begin = 0;
    size_t end = s.size();
    while (begin < end && IsSpace(s[begin])) ++begin;
    while (end > begin && IsSpace(s[end - 1])) --end;
    return s.substr(begin, end - begin);
}

// Splits off the first whitespace-separated word; `rest` starts at the next word.
void SplitFirst(const std::string& s, std::string& first, std::string& rest)
{
    size_t end = 0;
    while (end < s.size() && !IsSpace(s[end])) ++end;
    first = s.substr(0, end);
    while (end < s.size() && IsSpace(s[end])) ++end;
    // Assigned last because ParseHexBytes passes the same string as `s` and `rest`; `first` has to
    // be copied out before that string changes.
    rest = s.substr(end);
}

// Gives -1 for anything that is not a hex digit, so callers check the sign before they use the
// value.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A bare "0x" counts as a prefix too; both callers then find no digits after it and reject the
// token.
bool HasHexPrefix(const std::string& s, size_t at)
{
    return s.size() >= at + 2 && s[at] == '0' && (s[at + 1] == 'x' || s[at + 1] == 'X');
}

// Magnitude of a decimal or 0x number, at most `limit`.
bool ParseMagnitude(const std::string& s, size_t at, uint64_t limit, uint64_t& out)
{
    unsigned base = 10;
    if (HasHexPrefix(s, at)) {
        base = 16;
        at += 2;
    }
    // Refuses a token with nothing left to read: an empty one, a lone sign or a bare "0x".
    if (at >= s.size()) return false;
    uint64_t value = 0;
    for (; at < s.size(); ++at) {
        int digit = HexDigit(s[at]);
        // HexDigit serves both bases, so in base 10 the letters a to f come back as 10 to 15 and
        // are refused here, as in "1a".
        if (digit < 0 || static_cast<unsigned>(digit) >= base) return false;
        value = value * base + static_cast<unsigned>(digit);
        // Tested after every digit, so the value is within the limit before it is multiplied
        // again. With the 32-bit limits used here the largest step is 0xFFFFFFFF * 16 + 15, far
        // below what 64 bits hold, so it cannot wrap past the test.
        if (value > limit) return false;
    }
    out = value;
    return true;
}

// Works on a copy of the half-filled command: the name stays for the caller, while cells parsed
// before the error are dropped.
HostCommand Invalid(HostCommand command, const std::string& message)
{
    command.kind = HostCommandKind::Invalid;
    command.text = "error " + message;
    command.cells.clear();
    return command;
}

} // namespace

bool HostCommandParser::ParseInt32(const std::string& token, int32_t& out)
{
    bool negative = !token.empty() && token[0] == '-';
    // The sign is skipped before the prefix is looked for, so "-0x10" gives -16; a second sign is
    // no digit and fails.
    size_t at = (!token.empty() && (token[0] == '-' || token[0] == '+')) ? 1 : 0;
    uint64_t magnitude = 0;
    // The negative side reaches one further, to -2147483648. Hex follows the same limits:
    // 0xFFFFFFFF is refused here, not read as -1.
    if (!ParseMagnitude(token, at, negative ? 0x80000000ull : 0x7FFFFFFFull, magnitude))
        return false;
    // Negated in 64 bits, because a magnitude of 2147483648 does not fit in an int32_t before the
    // sign is applied.
    out = negative ? static_cast<int32_t>(-static_cast<int64_t>(magnitude))
                   : static_cast<int32_t>(magnitude);
    return true;
}

bool HostCommandParser::ParseUInt32(const std::string& token, uint32_t& out)
{
    uint64_t magnitude = 0;
    // Starts at the first character, so a sign is refused: both "-1" and "+1" fail.
    if (!ParseMagnitude(token, 0, 0xFFFFFFFFull, magnitude)) return false;
    out = static_cast<uint32_t>(magnitude);
    return true;
}

bool HostCommandParser::ParseHexBytes(const std::string& text, std::vector<unsigned char>& out,
                                      std::string& bad)
{
    // Blank text succeeds with no bytes; a caller that needs some has to check the size itself.
    // After a failure `out` may still hold the bytes of earlier tokens.
    out.clear();
    std::string rest = Trim(text);
    while (!rest.empty()) {
        std::string token;
        SplitFirst(rest, token, rest);
        size_t at = HasHexPrefix(token, 0) ? 2 : 0;
        size_t digits = token.size() - at;
        // A single digit is one byte, so "7" gives 07. Longer tokens need whole pairs: "0x1B24"
        // gives 1B 24, while "123" is refused. A bare "0x" has no digits and fails both tests.
        bool ok = digits == 1 || (digits > 0 && digits % 2 == 0);
        for (size_t i = at; ok && i < token.size(); ++i) ok = HexDigit(token[i]) >= 0;
        if (!ok) {
            bad = token;
            return false;
        }
        if (digits == 1) {
            out.push_back(static_cast<unsigned char>(HexDigit(token[at])));
            continue;
        }
        for (size_t i = at; i < token.size(); i += 2)
            out.push_back(static_cast<unsigned char>(HexDigit(token[i]) * 16 + HexDigit(token[i + 1])));
    }
    return true;
}

bool HostCommandParser::ParseBrailleText(const std::string& text, std::vector<unsigned char>& out,
                                         std::string& bad)
{
    out.clear();
    size_t i = 0;
    while (i < text.size()) {
        unsigned char lead = static_cast<unsigned char>(text[i]);
        if (lead == ' ') {
            out.push_back(0);
            ++i;
            continue;
        }
        // Braille patterns are the three-byte sequences E2 A0..A3 80..BF; anything else,
        // valid UTF-8 or not, is reported by its bytes.
        if (lead == 0xE2 && i + 2 < text.size()) {
            unsigned char b1 = static_cast<unsigned char>(text[i + 1]);
            unsigned char b2 = static_cast<unsigned char>(text[i + 2]);
            if (b1 >= 0xA0 && b1 <= 0xA3 && b2 >= 0x80 && b2 <= 0xBF) {
                // The cell byte is the offset from U+2800: its top two bits come from the second
                // byte, the other six from the third. E2 A0 93 gives (0 << 6) | 0x13 = 0x13, and
                // E2 A3 BF gives (3 << 6) | 0x3F = 0xFF.
                out.push_back(static_cast<unsigned char>(((b1 & 0x03) << 6) | (b2 & 0x3F)));
                i += 3;
                continue;
            }
        }
        static const char kHex[] = "0123456789ABCDEF";
        bad = "at byte " + std::to_string(i) + ":";
        // Shows up to three bytes, fewer when the text ends first: a text of only C3 A9 gives "at
        // byte 0: C3 A9".
        for (size_t j = i; j < text.size() && j < i + 3; ++j) {
            unsigned char b = static_cast<unsigned char>(text[j]);
            bad += ' ';
            bad += kHex[b >> 4];
            bad += kHex[b & 0x0F];
        }
        return false;
    }
    return true;
}

bool HostCommandParser::ParseCells(const std::string& text, std::vector<unsigned char>& out, std::string& bad)
{
    // Braille patterns are beyond ASCII; hex bytes are ASCII.
    const bool braille =
        std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    // One byte beyond ASCII makes the whole text braille, so the two forms cannot be mixed: "13 ⠃"
    // fails at byte 0 with 31 33 20, although 13 alone is good hex.
    if (braille) {
        if (ParseBrailleText(text, out, bad)) return true;
        bad = "not braille " + bad;
        return false;
    }
    if (ParseHexBytes(text, out, bad)) return true;
    bad = "bad hex " + bad;
    return false;
}

std::vector<std::string> HostCommandParser::Help()
{
    std::vector<std::string> lines{"commands, one a line; each answers with a line, keys come as JFWKEYFUNC lines:"};
    for (const CommandSyntax& command : kCommands) lines.push_back(std::string("  ") + command.usage);
    return lines;
}

HostCommand HostCommandParser::Parse(const std::string& line)
{
    HostCommand command;
    std::string trimmed = Trim(line);
    // Returns the default command, whose kind is None and whose name is empty. A '#' starts a
    // comment only as the first non-blank character; later in the line it belongs to the
    // arguments.
    if (trimmed.empty() || trimmed[0] == '#') return command;

    std::string rest;
    SplitFirst(trimmed, command.name, rest);

    const CommandSyntax* syntax = nullptr;
    for (const CommandSyntax& candidate : kCommands) {
        if (command.name == candidate.name) {
            syntax = &candidate;
            break;
        }
    }
    // The lookup compares exactly, so "Init" is unknown although "init" is in the table.
    if (syntax == nullptr) return Invalid(command, "unknown command " + command.name);
    command.kind = syntax->kind;

    std::string first;
    std::string afterFirst;
    // Split ahead for the cases that begin with a number. Path and Text use `rest` instead, which
    // keeps the spaces inside a path or an echo text.
    SplitFirst(rest, first, afterFirst);
    switch (syntax->args) {
    case Args::NoArgs:
        if (!rest.empty()) return Invalid(command, command.name + " takes no argument");
        break;
    case Args::Path:
        if (rest.empty()) return Invalid(command, command.name + " needs a path");
        command.text = rest;
        break;
    case Args::Text:
        command.text = rest;
        // The one text command with a fixed set of words; it is checked here so that a wrong word
        // gives an error line like other bad arguments.
        if (command.kind == HostCommandKind::OtherThread && rest != "sleep" && rest != "display")
            return Invalid(command, command.name + " takes sleep or display");
        break;
    case Args::Int32: {
        int32_t value = 0;
        if (first.empty()) return Invalid(command, command.name + " needs a number");
        // More words are an error, not ignored: "wait 100 200" is refused as a whole.
        if (!afterFirst.empty()) return Invalid(command, command.name + " takes one number");
        if (!ParseInt32(first, value)) return Invalid(command, "bad number " + first);
        command.number = value;
        break;
    }
    case Args::UInt32: {
        uint32_t value = 0;
        if (first.empty()) return Invalid(command, command.name + " needs a number");
        if (!afterFirst.empty()) return Invalid(command, command.name + " takes one number");
        if (!ParseUInt32(first, value)) return Invalid(command, "bad number " + first);
        command.number = value;
        break;
    }
    case Args::RunHex: {
        uint32_t ms = 0;
        std::string textsWord;
        std::string hexText;
        SplitFirst(afterFirst, textsWord, hexText);
        // Covers a missing period as well, since the second word can only exist when the first one
        // does. For "display-run 20 500 01 02" the words are 20 and 500, and "01 02" is left as
        // hex.
        if (textsWord.empty()) return Invalid(command, command.name + " needs MS TEXTS CELLS...");
        if (!ParseUInt32(first, ms) || ms == 0) return Invalid(command, "bad period " + first);
        // Two cell bytes can hold 65536 different values, so up to this limit each text can have
        // its own number.
        if (!ParseUInt32(textsWord, command.texts) || command.texts == 0 || command.texts > 65536)
            return Invalid(command, "bad number of texts " + textsWord);
        std::string bad;
        if (!ParseHexBytes(hexText, command.cells, bad)) return Invalid(command, "bad hex " + bad);
        // The first two cells number the texts.
        if (command.cells.size() < 2) return Invalid(command, command.name + " needs at least two cells");
        // The period fits whatever its size: `number` has 64 bits and holds the whole uint32_t
        // range.
        command.number = ms;
        command.count = static_cast<int32_t>(command.cells.size());
        break;
    }
    case Args::Bytes: {
        std::string bad;
        if (!ParseHexBytes(rest, command.cells, bad)) return Invalid(command, "bad hex " + bad);
        // No bytes at all is accepted here and gives a count of 0.
        command.count = static_cast<int32_t>(command.cells.size());
        break;
    }
    case Args::Cells:
    case Args::CountCells:
    case Args::Count: {
        std::string cellText = rest;
        if (syntax->args != Args::Cells) {
            if (first.empty()) return Invalid(command, command.name + " needs a count");
            // The count is kept as typed and not compared with the cells, negative values
            // included: "display-count 5 01 02" gives count 5 with two cells.
            if (!ParseInt32(first, command.count)) return Invalid(command, "bad count " + first);
            cellText = afterFirst;
        }
        if (syntax->args == Args::Count) {
            if (!afterFirst.empty()) return Invalid(command, command.name + " takes only a count");
            command.nullCells = true;
            // Leaves the switch before any cells are parsed, so `cells` stays empty and only the
            // count and the null flag are set.
            break;
        }
        std::string bad;
        if (!ParseCells(cellText, command.cells, bad)) return Invalid(command, bad);
        // Only the plain form derives the count from the cells. "text" without arguments is valid
        // and gives a count of 0.
        if (syntax->args == Args::Cells) command.count = static_cast<int32_t>(command.cells.size());
        break;
    }
    }
    return command;
}
