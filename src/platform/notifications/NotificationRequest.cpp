#include "NotificationRequest.h"

namespace {

// How far ahead to look: with the year left out, 29 February may be eight years away.
constexpr qint64 searchDays = 8 * 366;

bool inRange(const std::optional<int>& value, int lo, int hi)
{
    return !value || (*value >= lo && *value <= hi);
}

bool matches(const std::optional<int>& wanted, int actual)
{
    return !wanted || *wanted == actual;
}

} // namespace

DateComponents DateComponents::of(const QDateTime& moment)
{
    const QDate date = moment.date();
    const QTime time = moment.time();
    return {date.year(), date.month(), date.day(), time.hour(), time.minute()};
}

bool DateComponents::isValid() const
{
    return inRange(month, 1, 12) && inRange(day, 1, 31) && inRange(hour, 0, 23) && inRange(minute, 0, 59)
        && (!year || *year != 0);
}

std::optional<QDateTime> CalendarTrigger::nextFiringDate(const QDateTime& after) const
{
    if (!after.isValid() || !dateComponents.isValid())
        return std::nullopt;
    const DateComponents& c = dateComponents;
    QDate first = after.date();
    if (c.year) {
        if (*c.year < first.year())
            return std::nullopt;
        if (*c.year > first.year())
            first = QDate(*c.year, 1, 1);
    }
    // Day by day, but a month or a day of the month that cannot match is
    // skipped whole: a trigger that matches rarely or never (29 or 30
    // February) is answered in a few dozen steps, not thousands.
    if (c.month && c.day && !QDate::isValid(2000, *c.month, *c.day))
        return std::nullopt; // no year has that day (2000 was a leap year)
    const QDate last = first.addDays(searchDays);
    QDate date = first;
    while (date.isValid() && date <= last) {
        if (c.year && date.year() != *c.year)
            return std::nullopt;
        const QDate nextMonth = QDate(date.year(), date.month(), 1).addMonths(1);
        if (!matches(c.month, date.month())) {
            date = QDate(date.month() < *c.month ? date.year() : date.year() + 1, *c.month, 1);
            continue;
        }
        if (!matches(c.day, date.day())) {
            date = date.day() < *c.day && *c.day <= date.daysInMonth() ? QDate(date.year(), date.month(), *c.day)
                                                                        : nextMonth;
            continue;
        }
        for (int hour = c.hour.value_or(0); hour <= c.hour.value_or(23); ++hour) {
            for (int minute = c.minute.value_or(0); minute <= c.minute.value_or(59); ++minute) {
                QDateTime candidate = after;
                candidate.setDate(date);
                candidate.setTime(QTime(hour, minute));
                if (candidate.isValid() && candidate > after)
                    return candidate;
            }
        }
        date = date.addDays(1);
    }
    return std::nullopt;
}
