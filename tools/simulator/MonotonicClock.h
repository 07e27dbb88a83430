#pragma once

#include <cstdint>
#include <time.h>

namespace displaysim {

// CLOCK_MONOTONIC in ns: the time base of every timestamp the simulator records.
inline int64_t MonotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

} // namespace displaysim
