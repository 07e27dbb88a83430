#pragma once
// Throughput of a byte-by-byte input path, in MB/s of wire bytes.

#include <algorithm>
#include <chrono>
#include <vector>

// The best of several runs over the bytes, each byte handed to feed.
template <typename Feed> double BestMegabytesPerSecond(const std::vector<unsigned char>& bytes, int runs, Feed feed)
{
    double best = 0;
    for (int run = 0; run < runs; ++run) {
        const auto start = std::chrono::steady_clock::now();
        for (unsigned char b : bytes) feed(b);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        best = std::max(best, static_cast<double>(bytes.size()) / 1e6 / took.count());
    }
    return best;
}
