#pragma once
// The byte lines of a driver's log, joined per direction, for comparing with the line.

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "ByteLog.h"
#include "DisplaySimulator.h"

struct LoggedBytes {
    std::vector<uint8_t> sent, read;             // masked bytes read as 0
    std::vector<uint8_t> sentMasked, readMasked; // a flag per byte
    std::vector<std::vector<uint8_t>> sentLines;
    std::size_t lines = 0;
};

inline LoggedBytes ParseByteLog(const std::string& log)
{
    LoggedBytes logged;
    std::istringstream in(log);
    std::string line;
    while (std::getline(in, line)) {
        ByteLog::Entry entry;
        if (!ByteLog::ParseLine(line, entry)) continue;
        ++logged.lines;
        const bool sent = entry.direction == ByteLog::Direction::Sent;
        auto& all = sent ? logged.sent : logged.read;
        auto& masked = sent ? logged.sentMasked : logged.readMasked;
        all.insert(all.end(), entry.bytes.begin(), entry.bytes.end());
        masked.insert(masked.end(), entry.masked.begin(), entry.masked.end());
        if (sent) logged.sentLines.push_back(entry.bytes);
    }
    return logged;
}

// The logged bytes are those of the line where they are not masked; masked is how many were.
inline testing::AssertionResult SameUnmasked(const std::vector<uint8_t>& logged, const std::vector<uint8_t>& masked,
                                             const std::vector<uint8_t>& line, std::size_t& maskedCount)
{
    maskedCount = 0;
    if (logged.size() != line.size())
        return testing::AssertionFailure() << logged.size() << " bytes logged, " << line.size() << " on the line";
    for (std::size_t i = 0; i < logged.size(); ++i) {
        if (masked.at(i)) {
            ++maskedCount;
            continue;
        }
        if (logged[i] != line[i])
            return testing::AssertionFailure()
                   << "byte " << i << ": logged " << int(logged[i]) << ", line " << int(line[i]);
    }
    return testing::AssertionSuccess();
}

// Every byte the display received, in order.
inline std::vector<uint8_t> ReceivedBytes(const displaysim::DisplaySimulator& display)
{
    std::vector<uint8_t> bytes;
    for (const auto& byte : display.ReceivedBytes()) bytes.push_back(byte.value);
    return bytes;
}

// Every byte the display sent, in order.
inline std::vector<uint8_t> DisplaySentBytes(const displaysim::DisplaySimulator& display)
{
    std::vector<uint8_t> bytes;
    for (const auto& frame : display.SentFrames()) bytes.insert(bytes.end(), frame.bytes.begin(), frame.bytes.end());
    return bytes;
}

// The cells' bytes on the line in the frames of one kind: each frame after its header.
inline std::size_t CellBytes(const displaysim::DisplaySimulator& display, displaysim::FrameKind kind, std::size_t header)
{
    std::size_t cells = 0;
    for (const auto& frame : display.Frames())
        if (frame.kind == kind) cells += frame.wire.size() - header;
    return cells;
}
