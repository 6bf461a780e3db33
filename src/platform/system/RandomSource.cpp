/*
 * Draws integers from one 64-bit Mersenne Twister; a replay needs the same seed and the same order
 * of calls.
 */
#include "RandomSource.h"

RandomSource::RandomSource()
{
    std::random_device device;
    std::seed_seq seed{device(), device(), device(), device()};
    m_engine.seed(seed);
}

RandomSource::RandomSource(std::uint64_t seed)
    : m_engine(seed)
{
}

// Requires lo <= hi; the distribution is undefined otherwise.
std::int64_t RandomSource::uniform(std::int64_t lo, std::int64_t hi)
{
    return std::uniform_int_distribution<std::int64_t>(lo, hi)(m_engine);
}
