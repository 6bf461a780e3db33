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
    m_thread.setObjectName(u"tonewise-capture"_s);
    m_worker = new CaptureWorker(hop, m_pendingReadings);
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
    m_knownDefault = QMediaDevices::defaultAudioInput().id();
    m_routePoll.setInterval(1000);
    connect(&m_routePoll, &QTimer::timeout, this, &QtAudioEngine::pollInputs);
    m_routePoll.start();
}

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

std::optional<QString> QtAudioEngine::start()
{
    const QAudioDevice device = QMediaDevices::defaultAudioInput();
    if (device.isNull())
        return u"No microphone is connected"_s;
    std::optional<QString> error;
    QMetaObject::invokeMethod(m_worker, [&] { error = m_worker->start(device); }, Qt::BlockingQueuedConnection);
    return error;
}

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
