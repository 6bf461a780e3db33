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
