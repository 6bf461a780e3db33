/*
 * Names a frequency by its nearest entry in the reference octave, in both spellings. The colour
 * follows the sharp name after any tuning shift.
 */
#include "MusicalNote.h"

#include "NoteNames.h"
#include "Palette.h"

#include <cmath>

MusicalNote::MusicalNote(float f, const QDateTime& now, bool isEbTuning)
    : frequency(f)
    , timeSpawned(now)
    , adjustedFrequency(foldToReferenceOctave(f))
{
    // Folding multiplies by powers of two only, so the quotient is exact.
    octave = static_cast<qint64>(std::trunc(std::log2(f / adjustedFrequency))) + 4;

    const auto index = static_cast<size_t>(nearestNoteIndex(adjustedFrequency));
    noteNameSharp = sharpNoteNames()[index];
    noteNameFlat = flatNoteNames()[index];
    // A heard 155.56 is D♯ or E♭, and both become E. Each spelling is looked up in its own
    // chromatic list.
    if (isEbTuning) {
        noteNameSharp = nameOneSemitoneUp(noteNameSharp, chromaticSharpNames());
        noteNameFlat = nameOneSemitoneUp(noteNameFlat, chromaticFlatNames());
    }
}

QString MusicalNote::noteColor() const
{
    return Palette::noteColorName(noteNameSharp);
}
