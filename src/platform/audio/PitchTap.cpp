#include "PitchTap.h"

#include <algorithm>

PitchTap::PitchTap(double sampleRate, std::size_t hop)
    : m_tracker(sampleRate, windowSize)
    , m_hop(std::max<std::size_t>(hop, 1))
    , m_ring(windowSize, 0.0f)
    , m_window(windowSize, 0.0f)
{
}

void PitchTap::reset()
{
    std::fill(m_ring.begin(), m_ring.end(), 0.0f);
    m_next = 0;
    m_sinceAnalysis = 0;
    m_frames = 0;
    m_tracker.reset();
}

PitchTap::Reading PitchTap::analyzeRing()
{
    // Oldest frame first: from the next write position to the end, then the start.
    const auto split = m_ring.begin() + static_cast<std::ptrdiff_t>(m_next);
    std::copy(split, m_ring.end(), m_window.begin());
    std::copy(m_ring.begin(), split, m_window.begin() + (m_ring.end() - split));
    return m_tracker.analyze(m_window);
}
