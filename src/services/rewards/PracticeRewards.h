#pragma once

#include "GameRewards.h"

class Clock;
class GameSettings;

// The streak and achievements of a finished game, kept in the settings store.
// Main thread only, like GameSettings.
class PracticeRewards final : public GameRewards {
public:
    PracticeRewards(GameSettings& settings, const Clock& clock);

    void updateStreak() override;
    QList<Achievement> checkAchievements(qint64 score, qint64 totalNotes) override;

private:
    GameSettings& m_settings;
    const Clock& m_clock;
};
