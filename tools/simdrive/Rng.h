// SPDX-License-Identifier: MIT
// Small seeded generator (splitmix64): same sequence on every platform, unlike
// the std distributions, so images and chunk sizes are reproducible from a seed.
#pragma once

#include <cstdint>

namespace simdrive {

class Rng {
public:
    explicit Rng(std::uint64_t seed) : m_state(seed) {}

    std::uint64_t next()
    {
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    // Uniform enough for test data: n is small next to 2^64.
    std::uint64_t below(std::uint64_t n) { return n == 0 ? 0 : next() % n; }

private:
    std::uint64_t m_state;
};

} // namespace simdrive
