#pragma once

#include <QDateTime>

#include <optional>

// The daily practice streak: consecutive calendar days with a finished game,
// ending with the day that starts at lastPlayedDate.
struct PracticeStreak {
    qint64 currentStreak = 0;
    std::optional<QDateTime> lastPlayedDate;

    friend bool operator==(const PracticeStreak&, const PracticeStreak&) = default;
};

// The streak after a game finished at `now`. Days are counted on the calendar
// of now's time zone, so a day with a daylight-saving change is still one day.
PracticeStreak streakAfterGame(const PracticeStreak& before, const QDateTime& now);
