/*
 * Runs two timed sequences on the event loop. The countdown uses one repeating timer, while the
 * stars re-arm a single-shot timer because their first delay differs from the later ones.
 */
#include "Sequences.h"

CountdownSequence::CountdownSequence(QObject* parent)
    : QObject(parent)
{
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(stepMs);
    connect(&m_timer, &QTimer::timeout, this, &CountdownSequence::step);
}

void CountdownSequence::setNumber(int number)
{
    if (m_number == number)
        return;
    m_number = number;
    emit numberChanged();
}

void CountdownSequence::restart(int number)
{
    setNumber(number);
    // Starting an active timer begins its interval anew, so the first number gets a full second.
    m_timer.start();
    emit runningChanged();
}

void CountdownSequence::step()
{
    // From 3, the timeouts show 2, then 1, and the third one finishes.
    if (m_number < 2) {
        // Stopped before the signals, so handlers see running as false and may call restart()
        // without its timer being stopped afterwards.
        m_timer.stop();
        emit runningChanged();
        emit finished();
        return;
    }
    setNumber(m_number - 1);
}

StarSequence::StarSequence(QObject* parent)
    : QObject(parent)
{
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &StarSequence::showNext);
}

void StarSequence::restart()
{
    if (m_shown != 0) {
        m_shown = 0;
        emit shownChanged();
    }
    m_timer.start(firstDelayMs);
}

void StarSequence::showNext()
{
    ++m_shown;
    emit shownChanged();
    if (m_shown < stars)
        m_timer.start(nextDelayMs);
}
