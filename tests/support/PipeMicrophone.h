#pragma once

#include <QString>

#include <atomic>
#include <condition_variable>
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

private:
    void run();

    const QString m_path;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<float> m_queue;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};
