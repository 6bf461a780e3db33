#pragma once

#include "Achievement.h"

// The rewards a finished game earns: the practice streak and the achievements.
class GameRewards {
public:
    virtual ~GameRewards() = default;
    virtual void updateStreak() = 0;
    // The achievements this game unlocked for the first time, in award order.
    virtual QList<Achievement> checkAchievements(qint64 score, qint64 totalNotes) = 0;
};

class NoGameRewards final : public GameRewards {
public:
    void updateStreak() override {}
    QList<Achievement> checkAchievements(qint64, qint64) override { return {}; }
};
