#pragma once

#include "PitchTap.h"

#include <QAudio>
#include <QAudioDevice>
#include <QAudioFormat>
#include <QByteArrayList>
#include <QElapsedTimer>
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
//
// The sound server is asked about its devices here too, never on the main
// thread: a server that is stopped but not gone never answers, and Qt waits
// for it without end. The first such question also starts the planning, for
// the rate the default input would give.
//
// Sound that arrives faster than it can have been heard is a backlog (a
// server that froze and thawed hands over all it kept): only its last
// moments are analysed.
class CaptureWorker : public QObject {
    Q_OBJECT

public:
    struct Inputs {
        QByteArrayList ids;
        QByteArray defaultId; // empty when there is no default input
    };

    CaptureWorker(std::size_t hop, std::shared_ptr<std::atomic<int>> pendingReadings);
    // Waits for a planning still under way.
    ~CaptureWorker() override;

    // The inputs the sound server offers; the first call starts planning.
    Inputs inputs();
    // Looks at the inputs and reports them with inputsChecked.
    void checkInputs();
    // Opens the default input; it does not wait for the tap.
    std::optional<QString> startDefault();
    std::optional<QString> start(const QAudioDevice& device);
    void stop();

    // Readings the main thread has not handled yet; beyond this many, new
    // readings are dropped rather than queued.
    static constexpr int maxPendingReadings = 8;
    // At most this much sound (in seconds) is analysed beyond what has been
    // heard in real time since the last read.
    static constexpr double maxBacklogSeconds = 0.25;

signals:
    void reading(float amplitude, float frequency);
    void lost(const QString& description);
    void inputsChecked(const QByteArrayList& inputs, const QByteArray& defaultInput);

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
    // Frames that real time allows to be analysed, as of the last read.
    double m_allowance = 0.0;
    QElapsedTimer m_sinceRead;
};

QString describeAudioError(QAudio::Error error);

// A captured sample as the tap is given it: a float stream may carry values far
// beyond full scale (or not numbers at all), which no microphone can have
// heard; they are clipped to full scale, and what is not a number is silence.
inline float capturedSample(float value)
{
    return value >= -1.0f && value <= 1.0f ? value : value > 1.0f ? 1.0f : value < -1.0f ? -1.0f : 0.0f;
}
