#pragma once

#include <QList>
#include <QString>

#include <optional>
#include <vector>

struct GuitarNote {
    int program;  // General MIDI guitars are 24-31
    int midiNote; // 40 is the low E string
};

// Debian's General MIDI sound font.
QString defaultSoundFont();

// Renders the notes one after another with FluidSynth in a single run, each
// held `seconds`, and returns each as 48 kHz mono samples scaled to the given
// peak. Files go under `folder`. None when FluidSynth or the sound font is
// missing or fails.
std::optional<std::vector<std::vector<float>>> renderGuitarNotes(const QString& folder, const QList<GuitarNote>& notes,
                                                                 double seconds, float peak = 0.5f,
                                                                 const QString& soundFont = defaultSoundFont());
