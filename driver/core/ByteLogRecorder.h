#pragma once
// What the byte log writes for each transfer: its lines, masked unless everything is asked
// for, until the log file reaches its size limit; then one line that says it stopped.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ByteLog.h"
#include "ByteLogMask.h"

class ByteLogRecorder {
public:
    // The byte log stops adding lines once the log file holds about this much.
    static constexpr uint64_t kDefaultLimit = 16ull * 1024 * 1024;
    // Worst case of the file's own part of a line: "HH:MM:SS:mmm " and CR LF.
    static constexpr std::size_t kLineOverhead = 15;

    explicit ByteLogRecorder(ByteLogMask::Protocol protocol) : mask(protocol) {}

    // At every BrlInit: the setting (0 off, 2 every byte, other values masked) and the size of
    // the log file now.
    void Start(int mode, uint64_t logSize, uint64_t limit = kDefaultLimit);
    // The log's messages for one transfer; none while off or stopped.
    std::vector<std::string> Record(ByteLog::Direction direction, uint32_t tick, const uint8_t* bytes,
                                    std::size_t count);

private:
    ByteLogMask mask;
    int mode = 0;
    uint64_t size = 0;
    uint64_t limit = kDefaultLimit;
    bool stopped = false;
    std::vector<uint8_t> masked;
};
