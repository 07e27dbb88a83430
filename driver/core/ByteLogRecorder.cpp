/*
 * Applies mode, masking and a size budget to each transfer. Until Start sets a mode, Record
 * returns nothing.
 */
#include "ByteLogRecorder.h"

void ByteLogRecorder::Start(int newMode, uint64_t logSize, uint64_t newLimit)
{
    mode = newMode;
    size = logSize;
    limit = newLimit;
    stopped = false;
    // A frame left half done by the previous session must not decide how the new one's first bytes
    // are masked.
    mask.Reset();
}

std::vector<std::string> ByteLogRecorder::Record(ByteLog::Direction direction, uint32_t tick, const uint8_t* bytes,
                                                 std::size_t count)
{
    if (mode == 0 || stopped || !bytes || count == 0) return {};
    const uint8_t* flags = nullptr;
    if (mode != 2) {
        masked.resize(count);
        mask.Mark(direction, bytes, count, masked.data());
        flags = masked.data();
    }
    std::vector<std::string> lines = ByteLog::Lines(direction, tick, bytes, count, flags);
    uint64_t adding = 0;
    for (const std::string& line : lines) adding += line.size() + kLineOverhead;
    // A transfer goes in whole or not at all: with 100 left, 100 fits and 101 stops the log until
    // the next Start.
    if (size + adding > limit) {
        stopped = true;
        return {ByteLog::StopLine(tick, limit)};
    }
    size += adding;
    return lines;
}
