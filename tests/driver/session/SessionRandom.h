#pragma once
// The random numbers of a session: splitmix64, so that a seed gives the same session with any
// standard library.

#include <cstddef>
#include <cstdint>
#include <vector>

class SessionRandom {
public:
    explicit SessionRandom(uint64_t seed) : state(seed) {}

    uint64_t Next()
    {
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // lo to hi, both included.
    int Between(int lo, int hi) { return lo + static_cast<int>(Next() % static_cast<uint64_t>(hi - lo + 1)); }
    bool Chance(int percent) { return Between(1, 100) <= percent; }
    template <typename T> const T& Pick(const std::vector<T>& items)
    {
        return items[static_cast<std::size_t>(Between(0, static_cast<int>(items.size()) - 1))];
    }
    // Index by weight; weights of 0 are never picked. At least one weight must be above 0.
    std::size_t Weighted(const std::vector<int>& weights)
    {
        int total = 0;
        for (int w : weights) total += w;
        int roll = Between(1, total);
        for (std::size_t i = 0; i < weights.size(); ++i) {
            roll -= weights[i];
            if (roll <= 0) return i;
        }
        return weights.size() - 1;
    }

private:
    uint64_t state;
};
