#pragma once

#include <cstdint>
#include <random>

// Uniform integers from a seedable engine: randomly seeded in the game,
// fixed in tests so that a game can be replayed. Tests that need particular
// draws override uniform().
class RandomSource {
public:
    RandomSource();                             // seeded from std::random_device
    explicit RandomSource(std::uint64_t seed);
    virtual ~RandomSource() = default;

    // Uniform over the closed range [lo, hi].
    virtual std::int64_t uniform(std::int64_t lo, std::int64_t hi);

private:
    std::mt19937_64 m_engine;
};
