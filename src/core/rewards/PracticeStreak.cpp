/*
 * Advances the practice streak by comparing calendar dates, not elapsed hours.
 */
#include "PracticeStreak.h"

#include "Calendar.h"

PracticeStreak streakAfterGame(const PracticeStreak& before, const QDateTime& now)
{
    const QDateTime today = startOfDay(now);
    PracticeStreak after{before.currentStreak, today};
    if (!before.lastPlayedDate) {
        after.currentStreak = 1;
        return after;
    }
    const QDate lastDay = inZoneOf(*before.lastPlayedDate, now).date();
    // Without a valid date the count is kept as it was.
    if (!lastDay.isValid() || !today.isValid())
        return after;
    // With a streak of 5, yesterday gives 6 and three days ago gives 1. The same day, or a later
    // one after the clock went back, keeps 5.
    const qint64 days = lastDay.daysTo(today.date());
    if (days == 1)
        ++after.currentStreak;
    else if (days >= 2)
        after.currentStreak = 1;
    return after;
}
