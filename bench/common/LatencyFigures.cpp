/*
 * Sorts its own copy of the samples and prints figures picked by rank.
 */
#include "LatencyFigures.h"

#include <algorithm>
#include <cstdio>

void PrintLatencies(const char* what, std::vector<int64_t> ns)
{
    if (ns.empty()) {
        std::printf("%-36s n=0\n", what);
        return;
    }
    std::sort(ns.begin(), ns.end());
    // The index is truncated: for 300 samples p99 is ns[296].
    auto at = [&](double q) { return ns[static_cast<std::size_t>(q * (ns.size() - 1))] / 1e6; };
    std::printf("%-36s n=%zu  median %7.2f ms  p99 %7.2f ms  max %7.2f ms\n", what, ns.size(), at(0.5), at(0.99),
                at(1.0));
}
