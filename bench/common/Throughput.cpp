/*
 * Supplies benchmark input that is identical in every run, and its size.
 */
#include "Throughput.h"

#include <cstdlib>

std::vector<unsigned char> RandomBytes(std::size_t size)
{
    BenchRandom r;
    std::vector<unsigned char> bytes(size);
    for (unsigned char& b : bytes) b = static_cast<unsigned char>(r.Next());
    return bytes;
}

long MegabytesArgument(int argc, char** argv)
{
    // Text that is no number parses as 0 and becomes 1.
    return argc > 1 ? std::max(1L, std::strtol(argv[1], nullptr, 10)) : 64;
}
