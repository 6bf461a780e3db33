#pragma once

#include "PitchTap.h"

#include <QAudio>
#include <QAudioDevice>
#include <QAudioFormat>
#include <QIODevice>
#include <QObject>
#include <QPointer>

#include <atomic>
#include <future>
#include <memory>
#include <optional>

class QAudioSource;

// Captures the microphone and runs the pitch tap over it.
//
// Threads: constructed on the main thread, then moved to the capture thread,
// which owns it from then on: every member runs there, start(), stop() and the
// destructor through blocking queued calls from QtAudioEngine. Readings and
// losses leave as signals queued to the main thread.
//
// The tap's FFT planning takes a good part of a second, so it never runs on the
// capture thread, where it would hold up start() and with it the main thread:
// a planning thread builds the tap, started by the constructor for the format
// the default input would give, and the capture thread takes the tap over once
// it is ready. Until then the samples are read and dropped unanalysed. The tap
// is kept across stop() and start() and replaced only when a capture's sample
// rate differs from its own.
class CaptureWorker : public QObject {
    Q_OBJECT

public:
    // Starts planning a tap for `expectedInput`, or for 48 kHz when it is null.
    CaptureWorker(std::size_t hop, const QAudioDevice& expectedInput, std::shared_ptr<std::atomic<int>> pendingReadings);
    // Waits for a planning still under way.
    ~CaptureWorker() override;

    // Opens the input; it does not wait for the tap.
    std::optional<QString> start(const QAudioDevice& device);
    void stop();

    // Readings the main thread has not handled yet; beyond this many, new
    // readings are dropped rather than queued.
    static constexpr int maxPendingReadings = 8;

signals:
    void reading(float amplitude, float frequency);
    void lost(const QString& description);

private:
    void readAvailable();
    void stateChanged(QAudio::State state);
    // The tap for the current format, or null while one is being planned.
    PitchTap* readyTap();
    void planTap(int sampleRate);

    const std::size_t m_hop;
    const std::shared_ptr<std::atomic<int>> m_pendingReadings;
    QAudioSource* m_source = nullptr;
    // The source deletes its device when it stops, by itself on an error.
    QPointer<QIODevice> m_io;
    QAudioFormat m_format;
    std::unique_ptr<PitchTap> m_tap;
    // Filled on a planning thread; read here only once it is ready.
    std::future<std::unique_ptr<PitchTap>> m_planning;
    std::vector<float> m_samples;
};

QString describeAudioError(QAudio::Error error);
