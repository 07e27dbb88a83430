#pragma once
// Latency figures as the benchmarks print them: median, 99th percentile and maximum.

#include <cstdint>
#include <vector>

// One line: the label, the number of samples and the figures in ms (samples in ns).
void PrintLatencies(const char* what, std::vector<int64_t> ns);
