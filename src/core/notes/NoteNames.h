#pragma once

#include <QHash>
#include <QString>

#include <array>

// Naming a frequency: fold it into the reference octave B3..C5, then take the
// nearest entry of the table. The table holds B and C at both ends so a folded
// frequency near either end has its true neighbour on both sides.
inline constexpr std::array<float, 14> referenceFrequencies{
    123.47f, 130.81f, 138.59f, 146.83f, 155.56f, 164.81f, 174.61f,
    185.0f,  196.0f,  207.65f, 220.0f,  233.08f, 246.94f, 261.63f,
};

const std::array<QString, 14>& sharpNoteNames();
const std::array<QString, 14>& flatNoteNames();
const std::array<QString, 12>& chromaticSharpNames();
const std::array<QString, 12>& chromaticFlatNames();

// The five flat spellings and the sharp names they are stored as.
const QHash<QString, QString>& flatToSharp();

// Halves or doubles f until it lies within the reference octave; a value on
// either bound stays. A frequency that is not finite and positive is returned as is.
float foldToReferenceOctave(float frequency);

// Index 0..13 of the nearest reference frequency; a tie goes to the lower index.
int nearestNoteIndex(float foldedFrequency);

// The name one semitone up in its chromatic list (B wraps to C); an unknown name stays.
QString nameOneSemitoneUp(const QString& name, const std::array<QString, 12>& chromatic);
