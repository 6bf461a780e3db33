#pragma once

#include "PipeMicrophone.h"

#include <QList>
#include <QString>

#include <chrono>
#include <optional>
#include <vector>

// What the end-to-end games are played with, from the environment:
//   TONEWISE_E2E_SOUNDFONT  an .sf2 or .sf3 file (Debian's General MIDI font by default)
//   TONEWISE_E2E_PROGRAMS   comma-separated General MIDI programs, used in turn
//                           (24,25,26,27: nylon, steel, jazz and clean electric)
//   TONEWISE_E2E_SNR_DB     white noise this many dB below the notes; unset for none
struct E2eMaterial {
    QString soundFont;
    QList<int> programs;
    std::optional<double> snrDb;

    static E2eMaterial fromEnvironment();
    QString describe() const;
};

// A guitarist at the virtual microphone: renders notes with FluidSynth and
// plays them into the microphone's pipe in real time, with silence (or the
// material's noise) between them.
class VirtualGuitarist {
public:
    using Clock = std::chrono::steady_clock;

    // `micFolder` is the virtual microphone's folder (its pipe is mic.fifo);
    // renders go under `workFolder`.
    VirtualGuitarist(const QString& micFolder, E2eMaterial material, QString workFolder);

    const E2eMaterial& material() const { return m_material; }

    // Renders each MIDI note, held `seconds`, on the material's programs in
    // turn (the i-th note on the (i mod n)-th program). Sets the noise level
    // from the loudness of these notes. None when rendering fails.
    std::optional<std::vector<std::vector<float>>> render(const QList<int>& midiNotes, double seconds);

    // Queues a note behind whatever is still playing; returns the moment its
    // first sample reaches the pipe.
    Clock::time_point play(const std::vector<float>& samples);
    // Queues this much silence (noise only).
    void rest(double seconds);
    // Waits, with the event loop running, until everything queued has been played.
    bool waitUntilPlayed(int timeoutMs);

private:
    E2eMaterial m_material;
    QString m_workFolder;
    PipeMicrophone m_mic;
    Clock::time_point m_queueEnds = Clock::now();
    int m_renders = 0;
};
