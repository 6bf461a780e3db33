/*
 * Holds the catalogue of achievements, converts between it and the stored list of ids, and decides
 * which ids a finished game earns. The ids tie the three together, so renaming one in a single
 * place would leave it locked.
 */
#include "Achievement.h"

using namespace Qt::StringLiterals;

QList<Achievement> achievementCatalogue(const QStringList& unlockedIds)
{
    QList<Achievement> catalogue{
        {u"perfect_game"_s, u"Perfect Game"_s, u"Complete a game without missing a note"_s, false, u"qmtrophy5"_s},
        {u"3d_streak"_s, u"3-Day Streak"_s, u"Play the game 3 days in a row"_s, false, u"qmtrophy2"_s},
        {u"top_speed"_s, u"Top Speed"_s, u"Perfect game at the fastest speed"_s, false, u"qmtrophy4"_s},
        {u"7d_streak"_s, u"7-Day Streak"_s, u"Play the game 7 days in a row"_s, false, u"qmtrophy6"_s},
        {u"30d_streak"_s, u"30-Day Streak"_s, u"Play the game 30 days in a row"_s, false, u"qmtrophy3"_s},
    };
    for (Achievement& achievement : catalogue)
        achievement.isUnlocked = unlockedIds.contains(achievement.id);
    return catalogue;
}

QStringList unlockedAchievementIds(const QList<Achievement>& achievements)
{
    QStringList ids;
    for (const Achievement& achievement : achievements) {
        if (achievement.isUnlocked)
            ids.append(achievement.id);
    }
    return ids;
}

QStringList achievementsEarned(qint64 score, qint64 totalNotes, double noteDropFrequency, qint64 currentStreak)
{
    QStringList ids;
    if (score == totalNotes) {
        ids.append(u"perfect_game"_s);
        // An exact comparison, which works because 1.5 has an exact binary form; a speed reached
        // by inexact arithmetic might not match.
        if (noteDropFrequency == fastestNoteDropFrequency)
            ids.append(u"top_speed"_s);
    }
    // Only the exact day counts: a streak of 8 earns nothing. A second game on day 7 returns the
    // id again, so the caller has to filter out what is already unlocked.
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
