/*
 * Streams queued samples into a named pipe from a background thread, 10 ms at a time. Callers
 * share the queue with it under the mutex, and the noise level and stop flag as atomics; the file
 * descriptor belongs to the thread alone.
 */
#include "PipeMicrophone.h"

#include <QFile>

#include <chrono>
#include <random>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

PipeMicrophone::PipeMicrophone(QString fifoPath)
    : m_path(std::move(fifoPath))
{
    std::signal(SIGPIPE, SIG_IGN); // a pipe removed mid-write must not end the test
    m_thread = std::thread([this] { run(); });
}

PipeMicrophone::~PipeMicrophone()
{
    m_stop = true;
    m_thread.join();
}

void PipeMicrophone::play(const std::vector<float>& samples)
{
    std::lock_guard lock(m_mutex);
    m_queue.insert(m_queue.end(), samples.begin(), samples.end());
}

void PipeMicrophone::setNoise(float rms)
{
    m_noiseRms = rms;
}

bool PipeMicrophone::isIdle() const
{
    std::lock_guard lock(m_mutex);
    return m_queue.empty();
}

void PipeMicrophone::run()
{
    using namespace std::chrono;
    constexpr int chunkFrames = sampleRate / 100;
    std::vector<float> chunk(chunkFrames);
    const QByteArray path = QFile::encodeName(m_path);
    int fd = -1;
    auto next = steady_clock::now();
    std::mt19937 noiseEngine(20261213);
    std::normal_distribution<float> gaussian(0.0f, 1.0f);
    while (!m_stop) {
        {
            std::lock_guard lock(m_mutex);
            for (float& sample : chunk) {
                if (m_queue.empty()) {
                    sample = 0.0f;
                } else {
                    sample = m_queue.front();
                    m_queue.pop_front();
                }
            }
        }
        if (const float noise = m_noiseRms; noise > 0.0f) {
            for (float& sample : chunk)
                sample += noise * gaussian(noiseEngine);
        }
        // A non-blocking open for writing fails at once while the pipe has no reader, so it is
        // tried again with each chunk; the queue keeps draining meanwhile.
        if (fd < 0)
            fd = ::open(path.constData(), O_WRONLY | O_NONBLOCK);
        // A full pipe (EAGAIN) loses this chunk but stays open; other errors close it for a later
        // reopen.
        if (fd >= 0 && ::write(fd, chunk.data(), chunk.size() * sizeof(float)) < 0 && errno != EAGAIN) {
            ::close(fd);
            fd = -1;
        }
        // Stepping from the planned time, not the current one, keeps small delays from adding up.
        next += milliseconds(10);
        std::this_thread::sleep_until(next);
    }
    if (fd >= 0)
        ::close(fd);
}
