#pragma once

#include "AudioEngine.h"
#include "PitchTap.h"

#include <QByteArrayList>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>

class CaptureWorker;

// The default microphone through Qt Multimedia, analysed on a capture thread.
// Lives on the main thread, which makes every call to it and receives its
// signals. Qt does not report device changes here, so the inputs are polled
// once a second; a change emits routeChanged.
//
// The pitch tap is planned in the background from construction on and kept
// for the engine's life, so start() only opens the input; readings begin once
// the tap is ready, a fraction of a second after construction.
//
// Everything that talks to the sound server runs on the capture thread, and
// the main thread waits for it at most answerTimeout: a server that is stopped
// but not gone answers nothing, and Qt would wait for it for ever. Until such
// a question is answered, the engine reports no input and start() fails.
class QtAudioEngine final : public AudioEngine {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds answerTimeout{3000};

    explicit QtAudioEngine(std::size_t hop = PitchTap::defaultHop, QObject* parent = nullptr);
    ~QtAudioEngine() override;

    bool isInputAvailable() const override;
    std::optional<QString> start() override;
    void stop() override;

private:
    // Runs `task` on the capture thread; none when it does not finish in time
    // or a question asked before is still unanswered.
    template <typename Task>
    auto ask(Task task) const -> std::optional<decltype(task(std::declval<CaptureWorker&>()))>;
    bool workerAnswers() const;
    void pollInputs();
    void inputsFound(const QByteArrayList& inputs, const QByteArray& defaultInput);

    QThread* m_thread = nullptr; // left running, never deleted, if the sound server never answers
    CaptureWorker* m_worker = nullptr;
    std::shared_ptr<std::atomic<int>> m_pendingReadings;
    // The last question the main thread gave up waiting for.
    mutable std::shared_future<void> m_unanswered;
    mutable std::shared_future<bool> m_firstInputs;
    bool m_pollUnderWay = false;
    QTimer m_routePoll;
    QByteArrayList m_knownInputs;
    QByteArray m_knownDefault;
};
