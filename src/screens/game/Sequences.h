#pragma once

#include <QObject>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

// The 3-2-1 before a game: counts down once a second from the number it was
// started with, and after the last step stops and emits finished. A start at
// 0 or less shows nothing and finishes at the first second.
class CountdownSequence : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int number READ number NOTIFY numberChanged)
    Q_PROPERTY(bool running READ running NOTIFY runningChanged)

public:
    static constexpr int stepMs = 1000;

    explicit CountdownSequence(QObject* parent = nullptr);

    int number() const { return m_number; }
    bool running() const { return m_timer.isActive(); }

    // Starts again from `number`, whatever was running.
    Q_INVOKABLE void restart(int number);

signals:
    void numberChanged();
    void runningChanged();
    void finished();

private:
    void step();
    void setNumber(int number);

    int m_number = 3;
    QTimer m_timer;
};

// The three stars of a perfect game, shown one after another: the first
// 0.1 s after restart(), each further one 0.5 s after the one before.
class StarSequence : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int shown READ shown NOTIFY shownChanged)

public:
    static constexpr int firstDelayMs = 100;
    static constexpr int nextDelayMs = 500;
    static constexpr int stars = 3;

    explicit StarSequence(QObject* parent = nullptr);

    // How many stars are showing, 0 to 3.
    int shown() const { return m_shown; }

    // Hides the stars and starts the sequence from the beginning.
    Q_INVOKABLE void restart();

signals:
    void shownChanged();

private:
    void showNext();

    int m_shown = 0;
    QTimer m_timer;
};
