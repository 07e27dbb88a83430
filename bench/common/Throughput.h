#pragma once
// Throughput of a byte-by-byte input path, in MB/s of wire bytes, and the input it reads.

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// A fixed sequence of pseudo-random numbers (xorshift), the same in every run.
struct BenchRandom {
    uint64_t state = 0x9E3779B97F4A7C15ull;
    uint32_t Next()
    {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return static_cast<uint32_t>(state >> 16);
    }
};

std::vector<unsigned char> RandomBytes(std::size_t size);

// Megabytes per run from the first argument: default 64, at least 1.
long MegabytesArgument(int argc, char** argv);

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

// The figures of an input path ("parser", "protocol"): random bytes and key traffic through
// the input alone, and key traffic through input, key handling and the driver's key table.
template <typename Alone, typename WithKeys>
void PrintInputThroughput(const char* title, const std::string& input, long megabytes,
                          const std::vector<unsigned char>& traffic, Alone alone, WithKeys withKeys)
{
    const int runs = 5;
    const std::vector<unsigned char> noise = RandomBytes(static_cast<std::size_t>(megabytes) << 20);
    auto line = [](const std::string& what, double mbs) {
        std::printf("  %-43s%8.1f MB/s\n", (what + ":").c_str(), mbs);
    };
    std::printf("%s, %ld MiB per run, best of %d runs\n", title, megabytes, runs);
    line("random bytes, " + input, BestMegabytesPerSecond(noise, runs, alone));
    line("key traffic, " + input, BestMegabytesPerSecond(traffic, runs, alone));
    line("key traffic, " + input + " + keys + key table", BestMegabytesPerSecond(traffic, runs, withKeys));
}
