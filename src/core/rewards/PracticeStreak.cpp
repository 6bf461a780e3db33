#include "PracticeStreak.h"

#include "Clock.h"

#include <QTimeZone>

using namespace Qt::StringLiterals;

namespace {

constexpr double fastestNoteDropFrequency = 1.5;

} // namespace

QDateTime startOfDay(const QDateTime& moment)
{
    switch (moment.timeSpec()) {
    case Qt::TimeZone:
        return moment.date().startOfDay(moment.timeZone());
    case Qt::OffsetFromUTC:
        return moment.date().startOfDay(Qt::OffsetFromUTC, moment.offsetFromUtc());
    case Qt::UTC:
    case Qt::LocalTime:
        break;
    }
    return moment.date().startOfDay(moment.timeSpec());
}

PracticeStreak streakAfterGame(const PracticeStreak& before, const QDateTime& now)
{
    const QDateTime today = startOfDay(now);
    PracticeStreak after{before.currentStreak, today};
    if (!before.lastPlayedDate) {
        after.currentStreak = 1;
        return after;
    }
    const QDate lastDay = inZoneOf(*before.lastPlayedDate, now).date();
    if (!lastDay.isValid() || !today.isValid())
        return after;
    const qint64 days = lastDay.daysTo(today.date());
    if (days == 1)
        ++after.currentStreak;
    else if (days >= 2)
        after.currentStreak = 1;
    return after;
}

QStringList achievementsEarned(qint64 score, qint64 totalNotes, double noteDropFrequency, qint64 currentStreak)
{
    QStringList ids;
    if (score == totalNotes) {
        ids.append(u"perfect_game"_s);
        if (noteDropFrequency == fastestNoteDropFrequency)
            ids.append(u"top_speed"_s);
    }
    switch (currentStreak) {
    case 30:
        ids.append(u"30d_streak"_s);
        break;
    case 7:
        ids.append(u"7d_streak"_s);
        break;
    case 3:
        ids.append(u"3d_streak"_s);
        break;
    default:
        break;
    }
    return ids;
}
