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
    for (qint64 offset = 0; offset <= searchDays; ++offset) {
        const QDate date = first.addDays(offset);
        if (c.year && date.year() != *c.year)
            return std::nullopt;
        if (!matches(c.month, date.month()) || !matches(c.day, date.day()))
            continue;
        for (int hour = c.hour.value_or(0); hour <= c.hour.value_or(23); ++hour) {
            for (int minute = c.minute.value_or(0); minute <= c.minute.value_or(59); ++minute) {
                QDateTime candidate = after;
                candidate.setDate(date);
                candidate.setTime(QTime(hour, minute));
                if (candidate.isValid() && candidate > after)
                    return candidate;
            }
        }
    }
    return std::nullopt;
}
