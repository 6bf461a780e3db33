#include "QtAudioEngine.h"

#include "CaptureWorker.h"

#include <QDebug>

#include <exception>

using namespace Qt::StringLiterals;

namespace {

const QString notAnswering = u"The sound system does not answer"_s;

} // namespace

QtAudioEngine::QtAudioEngine(std::size_t hop, QObject* parent)
    : AudioEngine(parent)
    , m_thread(new QThread)
    , m_pendingReadings(std::make_shared<std::atomic<int>>(0))
{
    m_thread->setObjectName(u"tonewise-capture"_s);
    m_worker = new CaptureWorker(hop, m_pendingReadings);
    m_worker->moveToThread(m_thread);
    connect(m_worker, &CaptureWorker::reading, this, [this](float amplitude, float frequency) {
        --*m_pendingReadings;
        emit readingAvailable(amplitude, frequency);
    });
    connect(m_worker, &CaptureWorker::lost, this, [this](const QString& description) {
        qWarning().noquote() << u"Microphone lost: %1"_s.arg(description);
        emit microphoneLost();
    });
    connect(m_worker, &CaptureWorker::inputsChecked, this, &QtAudioEngine::inputsFound);
    m_thread->start();

    // The first look at the inputs also starts planning the tap; nothing here
    // waits for it.
    auto found = std::make_shared<std::promise<bool>>();
    m_firstInputs = found->get_future().share();
    QMetaObject::invokeMethod(m_worker, [worker = m_worker, found] {
        const CaptureWorker::Inputs inputs = worker->inputs();
        found->set_value(!inputs.defaultId.isEmpty());
        emit worker->inputsChecked(inputs.ids, inputs.defaultId);
    });
    m_routePoll.setInterval(1000);
    connect(&m_routePoll, &QTimer::timeout, this, &QtAudioEngine::pollInputs);
    m_routePoll.start();
}

// Main thread. The worker goes on the capture thread, which deletes it along
// with its source and waits for a planning still under way. A capture thread
// held up by the sound server is left behind rather than waited for.
QtAudioEngine::~QtAudioEngine()
{
    m_routePoll.stop();
    if (m_unanswered.valid())
        m_unanswered.wait_for(answerTimeout);
    const bool deleted = ask([](CaptureWorker& worker) {
                             delete &worker;
                             return true;
                         }).has_value();
    if (deleted)
        m_thread->quit();
    if (deleted && m_thread->wait(QDeadlineTimer(answerTimeout))) {
        delete m_thread;
        return;
    }
    qWarning().noquote() << u"%1; its thread is left behind."_s.arg(notAnswering);
    if (!deleted) {
        QMetaObject::invokeMethod(m_worker, [worker = m_worker, thread = m_thread] {
            delete worker;
            thread->quit();
        });
    }
}

template <typename Task>
auto QtAudioEngine::ask(Task task) const -> std::optional<decltype(task(std::declval<CaptureWorker&>()))>
{
    using Result = decltype(task(std::declval<CaptureWorker&>()));
    if (!workerAnswers())
        return std::nullopt;
    auto promise = std::make_shared<std::promise<Result>>();
    std::future<Result> answer = promise->get_future();
    auto done = std::make_shared<std::promise<void>>();
    std::shared_future<void> finished = done->get_future().share();
    QMetaObject::invokeMethod(m_worker, [worker = m_worker, task, promise, done] {
        promise->set_value(task(*worker));
        done->set_value();
    });
    if (answer.wait_for(answerTimeout) != std::future_status::ready) {
        m_unanswered = finished;
        return std::nullopt;
    }
    return answer.get();
}

bool QtAudioEngine::workerAnswers() const
{
    if (m_unanswered.valid() && m_unanswered.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        return false;
    m_unanswered = {};
    return true;
}

// Main thread. Until the first look at the inputs has come back, waits for
// it; from then on, what the last poll found.
bool QtAudioEngine::isInputAvailable() const
{
    if (!m_firstInputs.valid())
        return !m_knownDefault.isEmpty();
    if (m_firstInputs.wait_for(answerTimeout) != std::future_status::ready) {
        qWarning().noquote() << notAnswering;
        return false;
    }
    return m_firstInputs.get();
}

// Main thread; waits while the capture thread opens the input, never for the
// tap's planning, and never longer than answerTimeout.
std::optional<QString> QtAudioEngine::start()
{
    const auto error = ask([](CaptureWorker& worker) { return worker.startDefault(); });
    if (!error) {
        // Should the input open after all, it is closed again.
        QMetaObject::invokeMethod(m_worker, [worker = m_worker] { worker->stop(); });
        return notAnswering;
    }
    return *error;
}

// Main thread; waits while the capture thread closes the input. Readings
// already queued may still arrive after it returns.
void QtAudioEngine::stop()
{
    if (!ask([](CaptureWorker& worker) {
            worker.stop();
            return true;
        }))
        QMetaObject::invokeMethod(m_worker, [worker = m_worker] { worker->stop(); });
}

void QtAudioEngine::pollInputs()
{
    if (m_pollUnderWay)
        return; // the last question is still unanswered
    m_pollUnderWay = true;
    QMetaObject::invokeMethod(m_worker, &CaptureWorker::checkInputs);
}

void QtAudioEngine::inputsFound(const QByteArrayList& inputs, const QByteArray& defaultInput)
{
    m_pollUnderWay = false;
    const bool first = m_firstInputs.valid();
    m_firstInputs = {};
    if (!first && inputs == m_knownInputs && defaultInput == m_knownDefault)
        return;
    m_knownInputs = inputs;
    m_knownDefault = defaultInput;
    if (!first)
        emit routeChanged();
}
