#pragma once

#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QVariantMap>

struct GameResults {
    Q_GADGET
    // Doubles for QML, whose numbers are doubles; exact for any game.
    Q_PROPERTY(double score READ scoreNumber CONSTANT)
    Q_PROPERTY(double totalNotes READ totalNotesNumber CONSTANT)
    Q_PROPERTY(QVariantMap missedNotesByString READ missedNotesByStringVariant CONSTANT)

public:
    double scoreNumber() const { return double(score); }
    double totalNotesNumber() const { return double(totalNotes); }
    // String raw value → sorted list of the names missed on it.
    QVariantMap missedNotesByStringVariant() const;

    friend bool operator==(const GameResults&, const GameResults&) = default;

    qint64 score = 0;
    qint64 totalNotes = 0;
    // Keyed by the string's raw value; strings without misses have no key.
    QMap<QString, QSet<QString>> missedNotesByString;
};
