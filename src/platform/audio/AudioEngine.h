#pragma once

#include <QObject>
#include <QString>

#include <optional>

// The microphone side of the game: an input that can be started and stopped
// and that reports one pitch reading per analysed buffer. Lives on the main
// thread; its signals are emitted there.
class AudioEngine : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // Whether a microphone can be used at all; the stand-in for record permission.
    virtual bool isInputAvailable() const = 0;

    // Starts capture and analysis; on failure returns the error's description.
    virtual std::optional<QString> start() = 0;

    // Always succeeds; a stopped engine may be started again.
    virtual void stop() = 0;

    // Where a platform asks how the app shares audio with others; nothing to
    // set on the desktop. On failure returns the error's description.
    virtual std::optional<QString> setSessionCategory() { return std::nullopt; }

signals:
    void readingAvailable(float amplitude, float frequency);
    // The inputs or the default input changed.
    void routeChanged();
    // A running input failed for good; a restart of the application is needed.
    void microphoneLost();
};
