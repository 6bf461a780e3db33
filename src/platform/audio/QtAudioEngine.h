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
// Qt does not report device changes here, so the inputs are polled once a
// second; a change emits routeChanged.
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
