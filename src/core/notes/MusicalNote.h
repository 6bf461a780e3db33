#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>

// A note named from a frequency by pitch class. The octave is kept but plays
// no part in matching.
struct MusicalNote {
    Q_GADGET
    Q_PROPERTY(float frequency MEMBER frequency CONSTANT)
    Q_PROPERTY(QString noteNameSharp MEMBER noteNameSharp CONSTANT)
    Q_PROPERTY(QString noteNameFlat MEMBER noteNameFlat CONSTANT)
    Q_PROPERTY(qint64 octave MEMBER octave CONSTANT)
    Q_PROPERTY(bool wasPlayed MEMBER wasPlayed CONSTANT)
    Q_PROPERTY(bool isReady MEMBER isReady CONSTANT)
    Q_PROPERTY(QString noteColor READ noteColor CONSTANT)

public:
    MusicalNote() = default;

    // frequency must be finite and positive. With E-flat tuning the names move up
    // a semitone, naming a heard note by the fret the player used; `now` becomes
    // timeSpawned.
    MusicalNote(float frequency, const QDateTime& now, bool isEbTuning);

    // Palette name of the colour for this note's sharp name.
    QString noteColor() const;

    float frequency = 0.0f;
    QDateTime timeSpawned;
    QString noteNameSharp;
    QString noteNameFlat;
    qint64 octave = 0;
    float adjustedFrequency = 0.0f;
    double ypos = 10.0;
    double maxYpos = 100.0;
    bool wasPlayed = false;
    bool isReady = false;
};
