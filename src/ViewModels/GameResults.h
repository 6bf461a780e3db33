#pragma once

#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QVariantMap>

struct GameResults {
    Q_GADGET
    Q_PROPERTY(qint64 score MEMBER score CONSTANT)
    Q_PROPERTY(qint64 totalNotes MEMBER totalNotes CONSTANT)
    Q_PROPERTY(QVariantMap missedNotesByString READ missedNotesByStringVariant CONSTANT)

public:
    // String raw value → sorted list of the names missed on it.
    QVariantMap missedNotesByStringVariant() const;

    friend bool operator==(const GameResults&, const GameResults&) = default;

    qint64 score = 0;
    qint64 totalNotes = 0;
    // Keyed by the string's raw value; strings without misses have no key.
    QMap<QString, QSet<QString>> missedNotesByString;
};
