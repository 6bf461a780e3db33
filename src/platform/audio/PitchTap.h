#pragma once

#include "PitchTracker.h"

#include <cstdint>
#include <span>
#include <vector>

// Runs the pitch tracker over a stream of mono samples: one analysis of the
// last `windowSize` frames every `hop` frames. May be built on any thread (the
// tracker plans its FFTs then); from then on it is owned by the thread that
// pushes.
class PitchTap {
public:
    using Reading = tonewise::audio::PitchReading;

    static constexpr std::size_t windowSize = 4096;
    static constexpr std::size_t defaultHop = 512;

    explicit PitchTap(double sampleRate, std::size_t hop = defaultHop);

    double sampleRate() const { return m_tracker.sampleRate(); }
    std::size_t hop() const { return m_hop; }

    // Forgets the samples pushed so far, as if the tap were new: the next
    // reading waits for a whole window of samples pushed after this.
    void reset();

    // Calls onReading(reading, endFrame) for every analysis the samples
    // complete; endFrame counts the frames pushed up to the window's last one.
    template <typename OnReading>
    void push(std::span<const float> samples, OnReading&& onReading)
    {
        for (const float sample : samples) {
            m_ring[m_next] = sample;
            m_next = (m_next + 1) % windowSize;
            ++m_frames;
            if (++m_sinceAnalysis >= m_hop && m_frames >= windowSize) {
                m_sinceAnalysis = 0;
                onReading(analyzeRing(), m_frames);
            }
        }
    }

private:
    Reading analyzeRing();

    tonewise::audio::PitchTracker m_tracker;
    std::size_t m_hop;
    std::vector<float> m_ring;
    std::vector<float> m_window;
    std::size_t m_next = 0;
    std::size_t m_sinceAnalysis = 0;
    std::uint64_t m_frames = 0;
};
