#pragma once
// The byte lines of a driver's log, joined per direction, for comparing with the line.

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "ByteLog.h"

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
