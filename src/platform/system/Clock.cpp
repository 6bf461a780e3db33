#include "Clock.h"

#include <QTimeZone>

QDateTime inZoneOf(const QDateTime& moment, const QDateTime& reference)
{
    switch (reference.timeSpec()) {
    case Qt::TimeZone:
        return moment.toTimeZone(reference.timeZone());
    case Qt::UTC:
        return moment.toUTC();
    case Qt::OffsetFromUTC:
        return moment.toOffsetFromUtc(reference.offsetFromUtc());
    case Qt::LocalTime:
        break;
    }
    return moment.toLocalTime();
}

QDateTime SystemClock::now() const
{
    return QDateTime::currentDateTime();
}

SystemClock& SystemClock::shared()
{
    static SystemClock clock;
    return clock;
}
