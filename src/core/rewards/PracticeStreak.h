#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

// The daily practice streak: consecutive calendar days with a finished game,
// ending with the day that starts at lastPlayedDate.
struct PracticeStreak {
    qint64 currentStreak = 0;
    std::optional<QDateTime> lastPlayedDate;

    friend bool operator==(const PracticeStreak&, const PracticeStreak&) = default;
};

// Midnight starting the calendar day of `moment`, in the time zone `moment` is
// expressed in.
QDateTime startOfDay(const QDateTime& moment);

// The streak after a game finished at `now`. Days are counted on the calendar
// of now's time zone, so a day with a daylight-saving change is still one day.
PracticeStreak streakAfterGame(const PracticeStreak& before, const QDateTime& now);

// The achievement ids a finished game qualifies for, in award order: a perfect
// game, a perfect game at the fastest speed, then the streak reached exactly
// (3, 7 or 30 days).
QStringList achievementsEarned(qint64 score, qint64 totalNotes, double noteDropFrequency, qint64 currentStreak);
