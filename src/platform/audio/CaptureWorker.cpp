/*
 * Captures sound from a microphone and turns it into pitch readings. start() opens the source,
 * readAvailable() drains it on each readyRead, and the samples pass through a PitchTap whose
 * callback emits the readings. The tap is built on another thread, and sound arriving before it is
 * ready is read and thrown away; inputs() begins that work early to shorten the gap. A failure
 * while running leads to stop() and then the lost signal.
 */
#include "CaptureWorker.h"

#include <QAudioSource>
#include <QDebug>
#include <QIODevice>
#include <QMediaDevices>

#include <chrono>
#include <exception>

using namespace Qt::StringLiterals;

namespace {

// The tap hears the microphone at unity gain; nothing is ever sent to an
// output, so the player hears nothing back.
constexpr float tapGain = 1.0f;

// The tap is planned for this rate when the default input's is unknown.
constexpr int fallbackRate = 48000;

// Asks for mono at the device's preferred rate, trying the sample formats in the order listed. If
// none is supported, the device's preferred format is used, which may have several channels.
QAudioFormat captureFormat(const QAudioDevice& device)
{
    const int preferredRate = device.preferredFormat().sampleRate();
    QAudioFormat format;
    format.setSampleRate(preferredRate > 0 ? preferredRate : 48000);
    format.setChannelCount(1);
    for (const auto sampleFormat : {QAudioFormat::Float, QAudioFormat::Int16, QAudioFormat::Int32}) {
        format.setSampleFormat(sampleFormat);
        if (device.isFormatSupported(format))
            return format;
    }
    return device.preferredFormat();
}

} // namespace

QString describeAudioError(QAudio::Error error)
{
    switch (error) {
    case QAudio::NoError: return {};
    case QAudio::OpenError: return u"The microphone could not be opened"_s;
    case QAudio::IOError: return u"The microphone stopped delivering sound"_s;
    case QAudio::UnderrunError: return u"The microphone fell behind"_s;
    case QAudio::FatalError: return u"The sound system stopped working"_s;
    }
    return u"Unknown audio error"_s;
}

CaptureWorker::CaptureWorker(std::size_t hop, std::shared_ptr<std::atomic<int>> pendingReadings)
    : m_hop(hop)
    , m_pendingReadings(std::move(pendingReadings))
{
}

CaptureWorker::Inputs CaptureWorker::inputs()
{
    Inputs found;
    for (const QAudioDevice& device : QMediaDevices::audioInputs())
        found.ids.append(device.id());
    const QAudioDevice defaultInput = QMediaDevices::defaultAudioInput();
    found.defaultId = defaultInput.id();
    // Plans only when there is neither a tap nor one being built, so repeated checks of the inputs
    // cost nothing extra.
    if (!m_tap && !m_planning.valid()) {
        const int expectedRate = defaultInput.isNull() ? 0 : captureFormat(defaultInput).sampleRate();
        planTap(expectedRate > 0 ? expectedRate : fallbackRate);
    }
    return found;
}

void CaptureWorker::checkInputs()
{
    const Inputs found = inputs();
    emit inputsChecked(found.ids, found.defaultId);
}

std::optional<QString> CaptureWorker::startDefault()
{
    const QAudioDevice device = QMediaDevices::defaultAudioInput();
    if (device.isNull())
        return u"No microphone is connected"_s;
    return start(device);
}

CaptureWorker::~CaptureWorker()
{
    stop();
    if (m_planning.valid())
        m_planning.wait();
}

std::optional<QString> CaptureWorker::start(const QAudioDevice& device)
{
    // Ends any earlier capture first, so that at most one source is live.
    stop();
    m_format = captureFormat(device);
    if (!m_format.isValid())
        return u"The microphone offers no usable sound format"_s;
    m_source = new QAudioSource(device, m_format, this);
    connect(m_source, &QAudioSource::stateChanged, this, &CaptureWorker::stateChanged);
    m_io = m_source->start();
    if (!m_io || m_source->error() != QAudio::NoError) {
        // The description is taken before stop(), which clears m_source.
        const QString description = describeAudioError(m_io ? m_source->error() : QAudio::OpenError);
        stop();
        return description;
    }
    // A kept tap still holds the window heard before the last stop.
    if (m_tap)
        m_tap->reset();
    // Starts with a full allowance, so the first read may bring as much as the largest permitted
    // backlog.
    m_allowance = maxBacklogSeconds * m_format.sampleRate();
    m_sinceRead.start();
    connect(m_io, &QIODevice::readyRead, this, &CaptureWorker::readAvailable);
    return std::nullopt;
}

void CaptureWorker::stop()
{
    if (!m_source)
        return;
    // Clearing the member first makes a nested stop() return at once.
    QAudioSource* source = std::exchange(m_source, nullptr);
    if (m_io)
        m_io->disconnect(this);
    m_io = nullptr;
    // Disconnected before stopping, so that a deliberate stop does not come back through
    // stateChanged().
    source->disconnect(this);
    source->stop();
    // Deleted later: stop() may be running inside the source's own stateChanged.
    source->deleteLater();
}

void CaptureWorker::readAvailable()
{
    if (!m_io)
        return;
    // Read even while no tap is ready, so that no stale sound waits for it.
    const QByteArray bytes = m_io->readAll();
    PitchTap* tap = readyTap();
    const int frameBytes = m_format.bytesPerFrame();
    if (!tap || frameBytes <= 0)
        return;
    qsizetype frames = bytes.size() / frameBytes;
    qsizetype first = 0;
    const double rate = m_format.sampleRate();
    // The allowance grows with real time and shrinks with the frames used: at 48000 Hz, 10 ms
    // between reads adds 480 frames. The cap keeps a long silence from saving up room for a larger
    // backlog.
    m_allowance = std::min(m_allowance + double(m_sinceRead.nsecsElapsed()) * 1e-9 * rate, maxBacklogSeconds * rate);
    m_sinceRead.restart();
    if (double(frames) > m_allowance) {
        // A backlog: its older part is dropped, and so is the window heard
        // before it, which no longer joins what follows.
        first = frames - qsizetype(m_allowance);
        // With an allowance of 4800, a read of 6000 frames skips the first 1200 and keeps the
        // newest 4800.
        frames -= first;
        tap->reset();
    }
    m_allowance = std::max(0.0, m_allowance - double(frames));
    m_samples.resize(static_cast<std::size_t>(frames));
    const char* data = bytes.constData() + first * frameBytes;
    // Stepping by whole frames takes the first channel when the format has more than one.
    for (qsizetype i = 0; i < frames; ++i)
        m_samples[static_cast<std::size_t>(i)] = tapGain * capturedSample(m_format.normalizedSampleValue(data + i * frameBytes));

    tap->push(m_samples, [this](const PitchTap::Reading& r, std::uint64_t) {
        // Readings are dropped while too many are waiting, so a slow receiver does not build up a
        // queue. The count is only raised here; whoever shares it must lower it again.
        if (m_pendingReadings->load() >= maxPendingReadings)
            return;
        ++*m_pendingReadings;
        emit reading(r.amplitude, r.frequency);
    });
}

PitchTap* CaptureWorker::readyTap()
{
    // A wait of zero only polls, so capture is never held up by the planning. After get() the
    // future is no longer valid, which allows a new plan.
    if (m_planning.valid() && m_planning.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
        try {
            m_tap = m_planning.get();
        } catch (const std::exception& e) {
            qWarning() << "Pitch analysis could not be prepared:" << e.what();
            stop();
            emit lost(u"The pitch analysis could not be prepared"_s);
            return nullptr;
        }
    }
    const int rate = m_format.sampleRate();
    // A tap serves one sample rate. If it was planned for 48000 and the input runs at 44100, it is
    // discarded and another is planned, with no readings until that one is ready.
    if (m_tap && m_tap->sampleRate() == rate)
        return m_tap.get();
    if (!m_planning.valid()) {
        m_tap.reset();
        planTap(rate);
    }
    return nullptr;
}

void CaptureWorker::planTap(int sampleRate)
{
    // Only values are captured, so the task never touches the worker. Call this only when
    // m_planning is not valid, since replacing a running async future blocks until it finishes.
    m_planning = std::async(std::launch::async, [sampleRate, hop = m_hop] {
        return std::make_unique<PitchTap>(sampleRate, hop);
    });
}

void CaptureWorker::stateChanged(QAudio::State state)
{
    // A stop without an error is an ordinary end and is not reported.
    if (state != QAudio::StoppedState || !m_source || m_source->error() == QAudio::NoError)
        return;
    const QString description = describeAudioError(m_source->error());
    stop();
    // Emitted last, so that a receiver finds the worker already stopped.
    emit lost(description);
}
