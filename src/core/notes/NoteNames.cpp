/*
 * Turns a frequency into a note name in two steps: folding by octaves, then a search for the
 * nearest reference. The 14-entry name tables run parallel to referenceFrequencies and must keep
 * its order and length, as one index serves all three. The 12-entry lists hold each name once, so
 * that a semitone step can wrap around.
 */
#include "NoteNames.h"

#include <cmath>

using namespace Qt::StringLiterals;

const std::array<QString, 14>& sharpNoteNames()
{
    static const std::array<QString, 14> names{
        u"B"_s, u"C"_s, u"C♯"_s, u"D"_s, u"D♯"_s, u"E"_s, u"F"_s,
        u"F♯"_s, u"G"_s, u"G♯"_s, u"A"_s, u"A♯"_s, u"B"_s, u"C"_s,
    };
    return names;
}

const std::array<QString, 14>& flatNoteNames()
{
    static const std::array<QString, 14> names{
        u"B"_s, u"C"_s, u"D♭"_s, u"D"_s, u"E♭"_s, u"E"_s, u"F"_s,
        u"G♭"_s, u"G"_s, u"A♭"_s, u"A"_s, u"B♭"_s, u"B"_s, u"C"_s,
    };
    return names;
}

const std::array<QString, 12>& chromaticSharpNames()
{
    static const std::array<QString, 12> names{
        u"C"_s, u"C♯"_s, u"D"_s, u"D♯"_s, u"E"_s, u"F"_s,
        u"F♯"_s, u"G"_s, u"G♯"_s, u"A"_s, u"A♯"_s, u"B"_s,
    };
    return names;
}

const std::array<QString, 12>& chromaticFlatNames()
{
    static const std::array<QString, 12> names{
        u"C"_s, u"D♭"_s, u"D"_s, u"E♭"_s, u"E"_s, u"F"_s,
        u"G♭"_s, u"G"_s, u"A♭"_s, u"A"_s, u"B♭"_s, u"B"_s,
    };
    return names;
}

const QHash<QString, QString>& flatToSharp()
{
    // Natural notes have no entry, so a lookup must allow for a missing key.
    static const QHash<QString, QString> table{
        {u"D♭"_s, u"C♯"_s}, {u"E♭"_s, u"D♯"_s}, {u"G♭"_s, u"F♯"_s},
        {u"A♭"_s, u"G♯"_s}, {u"B♭"_s, u"A♯"_s},
    };
    return table;
}

float foldToReferenceOctave(float frequency)
{
    // Halving infinity or doubling zero never reaches the octave.
    if (!std::isfinite(frequency) || frequency <= 0.0f)
        return frequency;
    const float lo = referenceFrequencies.front();
    const float hi = referenceFrequencies.back();
    float x = frequency;
    // 440 is halved once to 220. The range is slightly wider than an octave, so a value just above
    // 261.63 lands near 130.82, still above the lower bound, and the next loop leaves it alone.
    while (hi < x)
        x = x * 0.5f;
    while (x < lo)
        x = x + x;
    return x;
}

int nearestNoteIndex(float foldedFrequency)
{
    int best = 0;
    float bestDistance = std::fabs(foldedFrequency - referenceFrequencies[0]);
    for (int i = 1; i < static_cast<int>(referenceFrequencies.size()); ++i) {
        const float distance = std::fabs(foldedFrequency - referenceFrequencies[static_cast<size_t>(i)]);
        // Distances are in hertz: 228 is 8 from A and 5.08 from A♯, so A♯ wins. A NaN or infinite
        // input never compares smaller and yields index 0.
        if (distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

QString nameOneSemitoneUp(const QString& name, const std::array<QString, 12>& chromatic)
{
    // The list must match the spelling: D♭ is not found among the sharp names and would come back
    // unchanged.
    for (size_t i = 0; i < chromatic.size(); ++i) {
        if (chromatic[i] == name)
            return chromatic[(i + 1) % chromatic.size()];
    }
    return name;
}
