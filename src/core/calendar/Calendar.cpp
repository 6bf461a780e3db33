/*
 * Converts moments between the ways Qt can express a time zone, and finds where a day starts,
 * keeping the zone it was given.
 */
#include "Calendar.h"

#include <QTimeZone>

QDateTime inZoneOf(const QDateTime& moment, const QDateTime& reference)
{
    // 23:30 UTC against a reference two hours ahead becomes 01:30 on the next date.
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

QDateTime startOfDay(const QDateTime& moment)
{
    switch (moment.timeSpec()) {
    case Qt::TimeZone:
        return moment.date().startOfDay(moment.timeZone());
    case Qt::OffsetFromUTC:
        return moment.date().startOfDay(Qt::OffsetFromUTC, moment.offsetFromUtc());
    case Qt::UTC:
    // These two are fully described by the time spec, with no zone or offset to pass along.
    case Qt::LocalTime:
        break;
    }
    return moment.date().startOfDay(moment.timeSpec());
}
