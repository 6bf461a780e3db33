#pragma once

#include "AudioEngine.h"
#include "PitchTap.h"

#include <QByteArrayList>
#include <QThread>
#include <QTimer>

#include <atomic>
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
class QtAudioEngine final : public AudioEngine {
    Q_OBJECT

public:
    explicit QtAudioEngine(std::size_t hop = PitchTap::defaultHop, QObject* parent = nullptr);
    ~QtAudioEngine() override;

    bool isInputAvailable() const override;
    std::optional<QString> start() override;
    void stop() override;

private:
    void pollInputs();

    QThread m_thread;
    CaptureWorker* m_worker = nullptr;
    std::shared_ptr<std::atomic<int>> m_pendingReadings;
    QTimer m_routePoll;
    QByteArrayList m_knownInputs;
    QByteArray m_knownDefault;
};
