#pragma once

#include <QDateTime>

// The wall clock, passed in so that tests can move time by hand.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
};

// `moment` as the same instant in the time zone `reference` is given in, so
// that dates and times read as on the wall clock the player sees.
QDateTime inZoneOf(const QDateTime& moment, const QDateTime& reference);

class SystemClock final : public Clock {
public:
    QDateTime now() const override;
    static SystemClock& shared();
};
