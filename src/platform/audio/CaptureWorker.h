#pragma once

#include "PitchTap.h"

#include <QAudio>
#include <QAudioDevice>
#include <QAudioFormat>
#include <QObject>

#include <atomic>
#include <memory>
#include <optional>

class QAudioSource;
class QIODevice;

// Captures the microphone and runs the pitch tap over it. Lives on the capture
// thread: every member runs there, started and stopped by blocking calls from
// the main thread. Readings leave as queued signals.
class CaptureWorker : public QObject {
    Q_OBJECT

public:
    CaptureWorker(std::size_t hop, std::shared_ptr<std::atomic<int>> pendingReadings);
    ~CaptureWorker() override;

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

    const std::size_t m_hop;
    const std::shared_ptr<std::atomic<int>> m_pendingReadings;
    QAudioSource* m_source = nullptr;
    QIODevice* m_io = nullptr;
    QAudioFormat m_format;
    std::unique_ptr<PitchTap> m_tap;
    std::vector<float> m_samples;
};

QString describeAudioError(QAudio::Error error);
