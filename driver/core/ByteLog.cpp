/*
 * Renders transfers as byte log text and reads such text back. Lines cuts a transfer into pieces
 * and has FormatLine render each one, while ParseLine takes a single line apart. StopLine and
 * IsStopLine share kStopText, so a change of wording reaches writer and recogniser together. The
 * functions keep no state between calls, and none of them reads ByteLogMode.
 */
#include "ByteLog.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

volatile int ByteLogMode = 0;

namespace ByteLog {

namespace {
const char* Word(Direction direction)
{
    return direction == Direction::Sent ? "sent" : "read";
}

const char kStopText[] = " byte log stopped: ";
}

std::string FormatLine(Direction direction, uint32_t tick, const uint8_t* bytes, std::size_t count,
                       const uint8_t* masked)
{
    static const char kHex[] = "0123456789ABCDEF";
    // Even a 10-digit tick and a 20-digit count need only 40 characters with the NUL, so the head
    // is not cut.
    char head[48];
    std::snprintf(head, sizeof head, "T:%lu %s %lu:", static_cast<unsigned long>(tick), Word(direction),
                  static_cast<unsigned long>(count));
    std::string line = head;
    line.reserve(line.size() + count * 3);
    for (std::size_t i = 0; i < count; ++i) {
        line += ' ';
        // A masked byte still takes its place in the line, so the count in the head matches the
        // items that follow.
        if (masked && masked[i]) {
            line += "--";
            continue;
        }
        line += kHex[bytes[i] >> 4];
        line += kHex[bytes[i] & 0x0F];
    }
    return line;
}

bool ParseLine(const std::string& line, Entry& entry)
{
    std::size_t at = line.find("T:");
    if (at == std::string::npos) return false;
    const char* p = line.c_str() + at + 2;
    char* end = nullptr;
    unsigned long tick = std::strtoul(p, &end, 10);
    if (end == p || *end != ' ') return false;
    p = end + 1;
    Direction direction;
    if (std::strncmp(p, "sent ", 5) == 0)
        direction = Direction::Sent;
    else if (std::strncmp(p, "read ", 5) == 0)
        direction = Direction::Read;
    else
        return false;
    p += 5;
    unsigned long count = std::strtoul(p, &end, 10);
    if (end == p || *end != ':' || count > kBytesPerLine) return false;
    p = end + 1;
    std::vector<uint8_t> bytes, masked;
    // Each turn takes a space and two characters; " 1B" becomes 1 << 4 | 11, which is 27.
    while (*p == ' ') {
        auto digit = [](char c) -> int {
            if (c >= '0' && c <= '9') return c - '0';
            if (c >= 'A' && c <= 'F') return c - 'A' + 10;
            if (c >= 'a' && c <= 'f') return c - 'a' + 10;
            return -1;
        };
        if (p[1] == '-' && p[2] == '-') {
            bytes.push_back(0);
            masked.push_back(1);
            p += 3;
            continue;
        }
        int high = digit(p[1]);
        // The second digit is looked at only after a valid first one, so a line ending right after
        // a space is not read beyond its NUL.
        int low = high < 0 ? -1 : digit(p[2]);
        if (low < 0) return false;
        bytes.push_back(static_cast<uint8_t>(high << 4 | low));
        masked.push_back(0);
        p += 3;
    }
    // A log file line ends in CR LF; nothing else may follow the bytes.
    while (*p == '\r' || *p == '\n') ++p;
    // A line cut short fails here by its count. The entry is filled only after this check, so a
    // refused line leaves the caller's entry as it was.
    if (*p != '\0' || bytes.size() != count) return false;
    entry.direction = direction;
    entry.tick = static_cast<uint32_t>(tick);
    entry.bytes = std::move(bytes);
    entry.masked = std::move(masked);
    return true;
}

std::vector<std::string> Lines(Direction direction, uint32_t tick, const uint8_t* bytes, std::size_t count,
                               const uint8_t* masked)
{
    std::vector<std::string> lines;
    for (std::size_t done = 0; done < count; done += kBytesPerLine) {
        // 600 bytes become lines of 256, 256 and 88, all with the same tick; a count of 0 gives no
        // line. The mask pointer advances with the bytes to keep flags aligned.
        std::size_t n = count - done < kBytesPerLine ? count - done : kBytesPerLine;
        lines.push_back(FormatLine(direction, tick, bytes + done, n, masked ? masked + done : nullptr));
    }
    return lines;
}

std::string StopLine(uint32_t tick, uint64_t limit)
{
    char line[160];
    std::snprintf(line, sizeof line,
                  "T:%lu%sthe log file has reached %lu bytes; empty brldrv.log and restart braille to log more",
                  static_cast<unsigned long>(tick), kStopText, static_cast<unsigned long>(limit));
    return line;
}

bool IsStopLine(const std::string& line)
{
    std::size_t at = line.find("T:");
    if (at == std::string::npos) return false;
    std::size_t digits = line.find_first_not_of("0123456789", at + 2);
    // At least one digit must follow "T:", and the stop text must come directly after the digits;
    // sizeof less 1 leaves out its NUL.
    return digits != at + 2 && digits != std::string::npos &&
           line.compare(digits, sizeof kStopText - 1, kStopText) == 0;
}
}
