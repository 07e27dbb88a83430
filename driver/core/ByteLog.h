#pragma once
// The byte log for support: with "BrlDrvByteLog" set beside "BrlDrvLogging", the diagnostic
// log gets one line per frame written to the display and per read that brought bytes:
//   T:<tick ms> sent <n>: 1B 01 -- -- ...
//   T:<tick ms> read <n>: 1B 24 01
// "--" stands for a byte left out because it holds what the user read or typed (value 1,
// the default); value 2 logs every byte. The simulator reads these lines back to replay the
// display's side of a session.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// 0 off (the default), 2 every byte, anything else the masked log; read with LogMode at
// every BrlInit.
extern volatile int ByteLogMode;

namespace ByteLog {
enum class Direction { Sent, Read };

// Bytes per line: a longer write is logged as several lines, so that no line is cut.
constexpr std::size_t kBytesPerLine = 256;

// One line's message for up to kBytesPerLine bytes (without the log file's time prefix).
// `masked`, when given, holds a flag per byte: nonzero bytes are written as "--".
std::string FormatLine(Direction direction, uint32_t tick, const uint8_t* bytes, std::size_t count,
                       const uint8_t* masked = nullptr);

// One byte log line found in a log file line (any prefix before "T:" is skipped).
struct Entry {
    Direction direction = Direction::Sent;
    uint32_t tick = 0;
    std::vector<uint8_t> bytes;  // a masked byte reads as 0
    std::vector<uint8_t> masked; // a flag per byte: 1 where the line has "--"
};
// False when the line is no byte log line or its count and bytes disagree.
bool ParseLine(const std::string& line, Entry& entry);

// The lines of one transfer: a line for every kBytesPerLine bytes begun.
std::vector<std::string> Lines(Direction direction, uint32_t tick, const uint8_t* bytes, std::size_t count,
                               const uint8_t* masked = nullptr);

// The line that ends a byte log at its size limit ("T:<tick> byte log stopped ...").
std::string StopLine(uint32_t tick, uint64_t limit);
// True for a line that StopLine wrote.
bool IsStopLine(const std::string& line);

// Platform part: writes the lines of a transfer through LogMessage when logging and the
// byte log are on.
void Record(Direction direction, const uint8_t* bytes, std::size_t count);
}
