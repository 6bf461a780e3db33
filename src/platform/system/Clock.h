#pragma once

#include <QDateTime>

// The wall clock, passed in so that tests can move time by hand.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
};

class SystemClock final : public Clock {
public:
    QDateTime now() const override;
    static SystemClock& shared();
};
