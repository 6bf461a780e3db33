#pragma once

#include <cstddef>
#include <memory>
#include <span>

namespace tonewise::audio {

struct PitchReading {
    float amplitude = 0.0f;  // RMS of the window after its mean is removed, on a -1..1 scale
    // Hz, or 0 when the window has no clear pitch. On a guitar tuned as a whole a little
    // off A440, as the guitar would sound tuned to A440 (see PitchTracker).
    float frequency = 0.0f;
};

// McLeod Pitch Method: normalized square difference function computed through an
// FFT autocorrelation, first key maximum within a fraction of the highest one,
// parabolic interpolation of its lag. A window holding an attack is read from where the
// attack begins (the silence or strings before it would favour a harmonic's shorter
// period and fade a slow attack in). The same FFT's power spectrum then checks the
// pick against its harmonics while an attack settles: where no single period explains
// the window (strings left ringing under the new note, a subharmonic or a resonance in
// the attack) a key maximum at a whole fraction of the period whose harmonics carry
// most of its series is taken instead (the longest such fraction whose own harmonics
// sound, not a harmonic of it; and none of a period that an attack rising from quiet has
// already named clearly), or no name is given until the attack settles;
// so is a fraction over a lone low tone as a string is struck (a guitar body's thump),
// whose period has next to no harmonics above the fraction but the fraction's own: the
// note is then read without the tone, and named over it for as long as the tone sounds.
// A clear period longer than any nameable note (mains hum) vetoes a weaker pick, and a
// pick above the highest fretted note over a lower note's harmonics (a distorted
// attack's ring) names that note or, in an attack, nothing until it settles. A note in
// broadband noise is read from the spectrum with the noise floor, estimated from the
// window itself, weighed out; the pick must then be the clearer the more was removed,
// unless the same period is picked over several analyses in a row. An attack that the
// window as it is leaves unnamed is read again with the floor weighed out.
//
// Analyses of one stream, in order, share a little state: when a note is struck while
// strings are left ringing, the older strings often still dominate the window; the
// tracker then names the new note from the power it added to the spectrum since its
// onset (see followRinging), also where the window reads a period next to it (the old
// strings pulling its reading off); a tone struck above every note named (a harmonic high
// on the neck) names nothing, nor do the old strings over it. A note named steadily is
// held until the next onset: while it decays, a pick at a whole fraction of it (a
// harmonic outlasting the rest) names the held note, and another note read faintly is
// not named at once (nor at all once the sound has mostly died away). Call reset() when
// the stream is interrupted.
//
// The notes held also show how the guitar as a whole is tuned against A440 (by ear to
// itself, or drifted), within 40 cents either way; frequencies are given on that tuning
// (as the guitar would sound tuned to A440), so a note is named as the string's note
// although a plucked string sounds sharper as it is struck. reset() keeps the tuning.
//
// All buffers and FFT plans are made in the constructor; analyze() neither allocates
// nor locks, so it can run on a real-time audio thread. An instance is not
// thread-safe: the thread that calls analyze() owns it (the audio tap's analysis
// thread). Constructing and destroying instances is safe from any thread.
class PitchTracker {
public:
    static constexpr float kMinFrequency = 55.0f;
    static constexpr float kMaxFrequency = 2800.0f;

    // Defaults are tuned with bench-pitch on rendered guitars, clean and under noise.
    struct Tuning {
        // The first key maximum reaching this fraction of the highest one is the period.
        // Lower lets a strong third harmonic pass for the pitch (naming the fifth);
        // higher lets a subharmonic in a pick attack win (naming the fourth).
        float peakRatio = 0.9f;
        // Height the chosen NSDF peak must reach. White noise seldom passes 0.25 after
        // the low-pass; going much higher mainly delays the first reading of a note.
        float clarityThreshold = 0.45f;
        // Below about -60 dBFS nothing the game reacts to is being played.
        float silenceRms = 1e-3f;
        // Guitar fundamentals end near 1.3 kHz while broadband noise and pick noise
        // spread much higher: a gentle low-pass before the NSDF buys several dB of SNR.
        // 0 disables it.
        float lowPassHz = 2000.0f;
        // Names a note struck over strings left ringing from the power it added to the
        // spectrum (see analyze()); off, every window is analysed on its own.
        bool followRinging = true;
    };

    PitchTracker(double sampleRate, std::size_t windowSize);
    PitchTracker(double sampleRate, std::size_t windowSize, const Tuning &tuning);
    ~PitchTracker();

    PitchTracker(const PitchTracker &) = delete;
    PitchTracker &operator=(const PitchTracker &) = delete;

    // Analyses the last windowSize() samples (all of them when fewer are given).
    PitchReading analyze(std::span<const float> samples);
    PitchReading analyze(const float *samples, std::size_t count)
    {
        return analyze(std::span<const float>(samples, count));
    }

    // Forgets what earlier analyses heard (the stream was interrupted), but for the
    // guitar's tuning.
    void reset();

    double sampleRate() const;
    std::size_t windowSize() const;

    // Height of the chosen NSDF peak in the last analysis (0 when none was chosen).
    float lastClarity() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace tonewise::audio
