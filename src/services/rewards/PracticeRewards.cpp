/*
 * Feeds the stored streak, date and settings to the streak and achievement rules and writes the
 * outcome back to GameSettings. checkAchievements reads the stored streak, so updateStreak has to
 * run first if the finished game is to count towards it.
 */
#include "PracticeRewards.h"

#include "Achievement.h"
#include "Clock.h"
#include "GameSettings.h"
#include "PracticeStreak.h"

PracticeRewards::PracticeRewards(GameSettings& settings, const Clock& clock)
    : m_settings(settings)
    , m_clock(clock)
{
}

void PracticeRewards::updateStreak()
{
    const PracticeStreak after
        = streakAfterGame({m_settings.currentStreak(), m_settings.lastPlayedDate()}, m_clock.now());
    m_settings.setCurrentStreak(after.currentStreak);
    m_settings.setLastPlayedDate(after.lastPlayedDate);
}

QList<Achievement> PracticeRewards::checkAchievements(qint64 score, qint64 totalNotes)
{
    QList<Achievement> unlocked;
    const QStringList earned
        = achievementsEarned(score, totalNotes, m_settings.noteDropFrequency(), m_settings.currentStreak());
    for (const QString& id : earned) {
        // False for an unknown or already unlocked id, so only new unlocks are listed. After true
        // the id is known to exist, which makes the dereference below valid.
        if (m_settings.unlockAchievement(id))
            unlocked.append(*m_settings.achievement(id));
    }
    return unlocked;
}
