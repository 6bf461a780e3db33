#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

struct Achievement {
    Q_GADGET
    Q_PROPERTY(QString id MEMBER id CONSTANT)
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(QString description MEMBER description CONSTANT)
    Q_PROPERTY(bool isUnlocked MEMBER isUnlocked CONSTANT)
    Q_PROPERTY(QString imageName MEMBER imageName CONSTANT)

public:
    friend bool operator==(const Achievement&, const Achievement&) = default;

    QString id;
    QString name;
    QString description;
    bool isUnlocked = false;
    QString imageName;
};

// The five achievements in their fixed order, each unlocked exactly when its id
// is among `unlockedIds`. Ids outside the catalogue are ignored.
QList<Achievement> achievementCatalogue(const QStringList& unlockedIds = {});

// The ids of the unlocked entries, in list order: the stored form.
QStringList unlockedAchievementIds(const QList<Achievement>& achievements);

// The fastest speed a game can be played at, in seconds between notes. A
// perfect game at this speed earns "top_speed".
inline constexpr double fastestNoteDropFrequency = 1.5;

// The achievement ids a finished game qualifies for, in award order: a perfect
// game, a perfect game at the fastest speed, then the streak reached exactly
// (3, 7 or 30 days).
QStringList achievementsEarned(qint64 score, qint64 totalNotes, double noteDropFrequency, qint64 currentStreak);
