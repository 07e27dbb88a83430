// Logs that users send are read by the replay: whatever a file holds, the reader keeps only
// byte lines it can write back, in file order, each with a flag per byte, and sessions that
// have something to play.

#include "LogReplay.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>

using namespace displaysim;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::istringstream in(text);
    const LogReplay replay = LogReplay::Read(in);

    std::size_t lines = 0;
    for (char c : text) lines += c == '\n';
    std::size_t previous = 0, reads = 0;
    for (const LogReplay::Session& session : replay.Sessions()) {
        if (session.lines.empty() || session.firstLine > session.lines.front().number) std::abort();
        for (const LogReplay::Line& line : session.lines) {
            if (line.number <= previous || line.number > lines + 1) std::abort();
            previous = line.number;
            const ByteLog::Entry& entry = line.entry;
            if (entry.bytes.size() != entry.masked.size()) std::abort();
            reads += entry.direction == ByteLog::Direction::Read;
            // What was read is a line the driver could have written: written again, it reads the same.
            for (std::size_t at = 0; at < entry.bytes.size(); at += ByteLog::kBytesPerLine) {
                const std::size_t n = std::min(ByteLog::kBytesPerLine, entry.bytes.size() - at);
                ByteLog::Entry again;
                if (!ByteLog::ParseLine(ByteLog::FormatLine(entry.direction, entry.tick, entry.bytes.data() + at, n,
                                                            entry.masked.data() + at),
                                        again))
                    std::abort();
                if (again.tick != entry.tick || again.direction != entry.direction ||
                    again.bytes != std::vector<uint8_t>(entry.bytes.begin() + at, entry.bytes.begin() + at + n) ||
                    again.masked != std::vector<uint8_t>(entry.masked.begin() + at, entry.masked.begin() + at + n))
                    std::abort();
            }
        }
    }
    if (reads != replay.Reads()) std::abort();
    return 0;
}
