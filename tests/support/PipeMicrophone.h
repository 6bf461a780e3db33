#pragma once

#include <QString>

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

// Plays float32 mono samples into the virtual microphone's pipe in real time,
// and silence whenever nothing is queued, so the pipe source keeps its clock.
// Survives the pipe going away and coming back.
class PipeMicrophone {
public:
    static constexpr int sampleRate = 48000;

    explicit PipeMicrophone(QString fifoPath);
    ~PipeMicrophone();

    void play(const std::vector<float>& samples);
    bool isIdle() const;
    // White noise of this RMS added to everything streamed from now on,
    // silence included; 0 for none.
    void setNoise(float rms);

private:
    void run();

    const QString m_path;
    mutable std::mutex m_mutex;
    std::deque<float> m_queue;
    std::atomic<bool> m_stop{false};
    std::atomic<float> m_noiseRms{0.0f};
    std::thread m_thread;
};
