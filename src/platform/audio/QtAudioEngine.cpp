#include "QtAudioEngine.h"

#include "CaptureWorker.h"

#include <QAudioDevice>
#include <QDebug>
#include <QMediaDevices>

using namespace Qt::StringLiterals;

namespace {

QByteArrayList inputIds()
{
    QByteArrayList ids;
    for (const QAudioDevice& device : QMediaDevices::audioInputs())
        ids.append(device.id());
    return ids;
}

} // namespace

QtAudioEngine::QtAudioEngine(std::size_t hop, QObject* parent)
    : AudioEngine(parent)
    , m_pendingReadings(std::make_shared<std::atomic<int>>(0))
{
    const QAudioDevice defaultInput = QMediaDevices::defaultAudioInput();
    m_thread.setObjectName(u"tonewise-capture"_s);
    // Starts planning the tap on a thread of its own, so that neither this
    // constructor nor the first start() waits for it.
    m_worker = new CaptureWorker(hop, defaultInput, m_pendingReadings);
    m_worker->moveToThread(&m_thread);
    connect(m_worker, &CaptureWorker::reading, this, [this](float amplitude, float frequency) {
        --*m_pendingReadings;
        emit readingAvailable(amplitude, frequency);
    });
    connect(m_worker, &CaptureWorker::lost, this, [this](const QString& description) {
        qWarning().noquote() << u"Microphone lost: %1"_s.arg(description);
        emit microphoneLost();
    });
    m_thread.start();

    m_knownInputs = inputIds();
    m_knownDefault = defaultInput.id();
    m_routePoll.setInterval(1000);
    connect(&m_routePoll, &QTimer::timeout, this, &QtAudioEngine::pollInputs);
    m_routePoll.start();
}

// Main thread. The worker goes on the capture thread, which deletes it along
// with its source and waits for a planning still under way.
QtAudioEngine::~QtAudioEngine()
{
    QMetaObject::invokeMethod(m_worker, [worker = m_worker] { delete worker; }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

bool QtAudioEngine::isInputAvailable() const
{
    return !QMediaDevices::defaultAudioInput().isNull();
}

// Main thread; blocks while the capture thread opens the input, never for the
// tap's planning.
std::optional<QString> QtAudioEngine::start()
{
    const QAudioDevice device = QMediaDevices::defaultAudioInput();
    if (device.isNull())
        return u"No microphone is connected"_s;
    std::optional<QString> error;
    QMetaObject::invokeMethod(m_worker, [&] { error = m_worker->start(device); }, Qt::BlockingQueuedConnection);
    return error;
}

// Main thread; blocks while the capture thread closes the input. Readings
// already queued may still arrive after it returns.
void QtAudioEngine::stop()
{
    QMetaObject::invokeMethod(m_worker, [this] { m_worker->stop(); }, Qt::BlockingQueuedConnection);
}

void QtAudioEngine::pollInputs()
{
    QByteArrayList inputs = inputIds();
    QByteArray defaultInput = QMediaDevices::defaultAudioInput().id();
    if (inputs == m_knownInputs && defaultInput == m_knownDefault)
        return;
    m_knownInputs = std::move(inputs);
    m_knownDefault = std::move(defaultInput);
    emit routeChanged();
}
