#pragma once

#include "FakeClock.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <vector>

// Plays the event loop's part for the timers of one object on a fake clock:
// each active QTimer child fires when the clock reaches its due time, one
// interval after it was first seen running, so a whole game runs in
// milliseconds. Queued calls posted by the object are delivered after each firing.
class TimerDriver {
public:
    TimerDriver(QObject& owner, FakeClock& clock)
        : m_owner(owner), m_clock(clock) {}

    // Moves the clock forward by ms, firing every timer that falls due on the way.
    void advance(qint64 ms) { runUntil(m_clock.now().addMSecs(ms), [] { return false; }); }

    // Fires timers in time order until done() holds or the clock would pass
    // limit; returns whether done() held.
    bool runUntil(const QDateTime& limit, const std::function<bool()>& done)
    {
        for (;;) {
            track();
            deliverQueuedCalls();
            if (done())
                return true;
            Entry* next = nullptr;
            for (Entry& entry : m_entries) {
                if (!next || entry.due < next->due)
                    next = &entry;
            }
            if (!next || next->due > limit) {
                m_clock.set(limit);
                track();
                return done();
            }
            m_clock.set(next->due);
            next->due = next->due.addMSecs(next->timer->interval());
            QTimer* timer = next->timer.data();
            if (timer->isSingleShot())
                timer->stop(); // as the event loop would before emitting
            QMetaObject::invokeMethod(timer, "timeout");
        }
    }

    void deliverQueuedCalls() { QCoreApplication::sendPostedEvents(&m_owner, QEvent::MetaCall); }

private:
    struct Entry {
        QPointer<QTimer> timer;
        QDateTime due;
    };

    void track()
    {
        std::erase_if(m_entries, [](const Entry& e) { return !e.timer || !e.timer->isActive(); });
        for (QTimer* timer : m_owner.findChildren<QTimer*>()) {
            if (!timer->isActive())
                continue;
            const bool known = std::any_of(m_entries.cbegin(), m_entries.cend(),
                                           [timer](const Entry& e) { return e.timer == timer; });
            if (!known)
                m_entries.push_back({timer, m_clock.now().addMSecs(timer->interval())});
        }
    }

    QObject& m_owner;
    FakeClock& m_clock;
    std::vector<Entry> m_entries;
};
