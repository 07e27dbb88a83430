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
}

std::string FormatLine(Direction direction, uint32_t tick, const uint8_t* bytes, std::size_t count)
{
    static const char kHex[] = "0123456789ABCDEF";
    char head[48];
    std::snprintf(head, sizeof head, "T:%lu %s %lu:", static_cast<unsigned long>(tick), Word(direction),
                  static_cast<unsigned long>(count));
    std::string line = head;
    line.reserve(line.size() + count * 3);
    for (std::size_t i = 0; i < count; ++i) {
        line += ' ';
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
    std::vector<uint8_t> bytes;
    while (*p == ' ') {
        auto digit = [](char c) -> int {
            if (c >= '0' && c <= '9') return c - '0';
            if (c >= 'A' && c <= 'F') return c - 'A' + 10;
            if (c >= 'a' && c <= 'f') return c - 'a' + 10;
            return -1;
        };
        int high = digit(p[1]);
        int low = high < 0 ? -1 : digit(p[2]);
        if (low < 0) return false;
        bytes.push_back(static_cast<uint8_t>(high << 4 | low));
        p += 3;
    }
    // A log file line ends in CR LF; nothing else may follow the bytes.
    while (*p == '\r' || *p == '\n') ++p;
    if (*p != '\0' || bytes.size() != count) return false;
    entry.direction = direction;
    entry.tick = static_cast<uint32_t>(tick);
    entry.bytes = std::move(bytes);
    return true;
}

std::vector<std::string> Lines(Direction direction, uint32_t tick, const uint8_t* bytes, std::size_t count)
{
    std::vector<std::string> lines;
    for (std::size_t done = 0; done < count; done += kBytesPerLine) {
        std::size_t n = count - done < kBytesPerLine ? count - done : kBytesPerLine;
        lines.push_back(FormatLine(direction, tick, bytes + done, n));
    }
    return lines;
}

}
