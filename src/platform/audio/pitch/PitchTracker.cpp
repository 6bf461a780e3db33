#include "PitchTracker.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <numbers>
#include <stdexcept>
#include <vector>

namespace tonewise::audio {

namespace {

// FFTW's planner keeps global state; only fftwf_execute on distinct plans is re-entrant.
std::mutex &plannerMutex()
{
    static std::mutex m;
    return m;
}

template <typename T>
struct FftwDeleter {
    void operator()(T *p) const { fftwf_free(p); }
};
template <typename T>
using FftwBuffer = std::unique_ptr<T[], FftwDeleter<T>>;

template <typename T>
FftwBuffer<T> fftwAlloc(std::size_t count)
{
    auto *p = static_cast<T *>(fftwf_malloc(sizeof(T) * count));
    if (!p)
        throw std::bad_alloc();
    std::memset(static_cast<void *>(p), 0, sizeof(T) * count);
    return FftwBuffer<T>(p);
}

// Second-order Butterworth low-pass (RBJ biquad), transposed direct form II.
struct LowPass {
    float b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;

    LowPass(double cutoff, double rate)
    {
        const double w0 = 2.0 * std::numbers::pi * cutoff / rate;
        const double alpha = std::sin(w0) / std::numbers::sqrt2;  // Q = 1/sqrt(2)
        const double c = std::cos(w0);
        const double a0 = 1.0 + alpha;
        b0 = float((1.0 - c) / 2.0 / a0);
        b1 = float((1.0 - c) / a0);
        b2 = b0;
        a1 = float(-2.0 * c / a0);
        a2 = float((1.0 - alpha) / a0);
    }

    void run(const float *in, float *out, std::size_t n) const
    {
        float z1 = 0, z2 = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const float x = in[i];
            const float y = b0 * x + z1;
            z1 = b1 * x - a1 * y + z2;
            z2 = b2 * x - a2 * y;
            out[i] = y;
        }
    }
};

// The search for periods reaches below the lowest note the tracker names, so that mains
// hum (50 Hz) shows as its own period instead of lending one of its harmonics a name.
constexpr double kLowestPeriodHz = 42.0;

// A rumble below the strings' range (wind on the microphone, traffic, a knock on its
// stand) lies beyond every lag searched, yet lifts the NSDF at every short one: loud, it
// keeps the curve from falling below zero between a note's periods. Where the bins below
// kRumbleTopHz carry kRumbleShare of the window's power, they are taken out of its spectrum.
constexpr double kRumbleTopHz = 30.0;
constexpr double kRumbleShare = 0.3;

// A window whose last quarter carries this many times the mean power of its first
// eighth holds an attack still settling: for about the first 75 ms of a note.
constexpr double kAttackRise = 2.0;

// A window holding an attack is analysed from where the attack begins: before it the
// window holds silence or older strings, and the NSDF over the whole window weighs the
// part of the note that lags leave out against all of it, which favours short lags (a
// harmonic) and fades a slow attack in. The attack begins with the earliest of the last
// unbroken run of kAttackBlock-sample blocks whose power reaches the geometric mean of
// the window's first eighth and last quarter, and at least kAttackFloor of the latter.
// A window is cut only when at least kAttackKept of it remains (a 4096-sample window
// keeps 1024: two periods of the lowest string at 44.1 kHz; the whole window gives what
// a shorter stretch could not).
constexpr std::size_t kAttackBlock = 64;
constexpr double kAttackFloor = 0.1;
constexpr double kAttackKept = 0.25;

// During an attack, below this highest NSDF peak no single period explains the window.
constexpr float kMixedClarity = 0.92f;
// A key maximum at a whole fraction of the chosen period then takes over when the
// harmonics the two share carry this much of the chosen series' power and its own NSDF
// peak reaches kAttackFractionFloor (below the clarity threshold it gives no name: the
// attack is withheld rather than named after the longer period).
constexpr float kOwnHarmonicsShare = 0.65f;
constexpr float kAttackFractionFloor = 0.1f;
// A fraction's series is part of the series of every whole fraction it is a fraction of:
// where a key maximum at the note's own period passes the same test as one at a harmonic
// of it (a nylon string's strong third, noise filling the rest), the longer one is taken
// when the harmonics it does not share with the shorter one carry kFractionOwnSeries of
// its series (a subharmonic's do not: they lie between the note's).
constexpr float kFractionOwnSeries = 0.1f;
// An attack rising from quiet (the window's first eighth under 1/kQuietRise of the power of
// its last quarter: no string rang as loud before it) has no strings left ringing for the
// fraction to find a new note among: once a period in it was named with a clarity of
// kClearAttackClarity, a fraction of that period is not taken while the attack lasts (a
// clean electric string's strong third harmonic at the attack, which names the twelfth
// above), however unclear the next windows read. A subharmonic some attacks start with
// reads less clearly than that.
constexpr double kQuietRise = 10.0;
constexpr float kClearAttackClarity = 0.8f;
// Taken at the octave of a period clear enough to be named, the fraction is named at
// once even when its own NSDF peak is not yet clear: the two share a pitch class (a
// slow, distorted attack over a sub-octave repeats after two of its periods sooner than
// after one). Only where the last kOctaveQuietCalls analyses named nothing: over a note
// just named, that period may be a string left ringing.
constexpr std::size_t kOctaveQuietCalls = 2;
// On a settled note the shared harmonics must carry most of the series and the
// fraction's own NSDF peak must be clear: a strong third harmonic, where a small
// microphone has cut the fundamental, stays short of that, while a tone a twelfth below
// a note (some nylon strings' high notes carry one) does not name the note after it.
// The fraction must also be clear enough to be named (in noise cleared from the window,
// the raised bar): a fraction that would name nothing does not displace a period that
// names the note.
constexpr float kSettledOwnShare = 0.85f;
constexpr float kSettledFractionFloor = 0.5f;
// The power added since an onset over strings left ringing is held to the settled terms
// at fractions of kAddedFractionMin and less even when one period explains it clearly,
// its harmonics carrying nearly all of the series (kAddedOwnShare): a note struck whose
// fifth harmonic is a string left ringing leaves that string's power in the series.
constexpr float kAddedOwnShare = 0.9f;
constexpr std::size_t kAddedFractionMin = 3;

// A key maximum at a whole fraction k >= kLoneLowFractionMin of the chosen period (at
// k = 2 a nylon string's even harmonics can dominate as much) names the note when the
// fraction's harmonics carry kLoneLowFractionShare of the chosen series and the chosen
// period's other harmonics above the fraction carry under kLoneLowAbove of it: the
// period is that of a lone low tone under the note (see pickPeriod). Weighed only where
// the chosen series up to the fraction's octave (harmonic 2k) lies below
// kHarmonicsTopHz, within kLoneLowCalls analyses of an attack or onset, and under a
// clarity of kLoneLowClarity; in the power added since an onset, as long as the onset
// is followed. Once a string struck has been named so, the fraction is weighed for as
// long as the low tone sounds, however clearly the two then read as one period (the
// tone may outlast the attack), until the next attack or onset or another note is
// named; a fraction of another pitch class is not taken then. The fraction's own NSDF
// peak reads the note against the low tone, which may be louder than the note's
// fundamental: where it falls short of the clarity threshold, the note's clarity is
// read without the tone, as the share of the power from kLoneToneFrom of the note's
// frequency up that its harmonics hold; none where its first two harmonics hold under
// kLoneToneLowest of them (the fraction is then a subharmonic of the note sounding, as
// a third of it is over a resonance at a ninth).
constexpr std::size_t kLoneLowFractionMin = 3;
constexpr float kLoneLowFractionShare = 0.5f;
constexpr float kLoneLowAbove = 0.015f;
constexpr std::size_t kLoneLowCalls = 3;
constexpr float kLoneLowClarity = 0.99f;
constexpr float kLoneToneFrom = 0.75f;
constexpr double kLoneToneLowest = 0.1;

// A clear key maximum past the longest nameable period that is not a multiple of the
// chosen one (hum, not a note) vetoes the name when the chosen peak is lower than this
// fraction of it.
constexpr float kBeyondRangeClarity = 0.9f;
constexpr float kBeyondRangeVeto = 0.8f;

constexpr double kHarmonicsTopHz = 3000.0;

// Broadband noise under a note (a fan, a room, a microphone's hiss) fills the bins
// between its partials and lowers every key maximum of the NSDF: a note in noise reads
// unclear and goes unnamed long before a player stops hearing it. Such a window's
// spectrum is cleared of the noise before its NSDF is taken. The noise's mean power per
// bin (the floor) is estimated from the window itself, up to kFloorTopHz, in bands
// kFloorBandHz wide or kFloorBandShare of their lowest frequency, whichever is wider,
// from the kFloorQuantile quantile of the power times the frequency (pink noise is flat
// then, white noise nearly so across one band): a noise bin's power is exponentially
// distributed, so the quantile is -ln(1 - q) times the mean, and partials, filling at
// most half of a band, do not reach it. Interpolated between band centres (in log
// power), the floor weighs each bin by the Wiener gain p / (p + kFloorOver * floor):
// partials standing well above it keep nearly all their power, the noise little.
// Only a note in noise is cleared: the tones (bins above kToneOver times the floor) must
// hold from kNoisyMin to kNoisyMax times the floor's power. Less is noise alone, left to
// the plain NSDF (cleared noise reads as faint tones); more is a clean note, whose floor
// is the leakage of its own partials.
// The cleared noise still leaves random peaks, the stronger the more was cleared: the
// pick must reach the clarity threshold plus kClearedClarity for each part of the power
// kept under kClearedKept; a pick short of that but reaching the threshold is named once
// kWithheldRepeats analyses in a row have picked the same period or its octave (within
// kWithheldTolerance): the peaks noise leaves wander from window to window, a note's
// period stays. Windows holding an attack are read as they are (the floor of a pick's
// scrape is no noise); only where that names nothing and the attack fills at least
// kAttackKept of the window is the whole window read again, cleared (a note rising out
// of noise; a high note's few strong partials over its attack's thump and scrape).
// While a note is held a cleared window that names another note is read again
// uncleared (a release's last partial stands out of cleared noise).
constexpr double kFloorTopHz = 3000.0;
constexpr double kFloorBandHz = 280.0;
constexpr double kFloorBandShare = 0.26;
constexpr double kFloorQuantile = 0.25;
constexpr float kFloorOver = 4.0f;
constexpr float kToneOver = 6.0f;
constexpr double kNoisyMin = 0.1;
constexpr double kNoisyMax = 3.0;
constexpr float kClearedClarity = 0.6f;
constexpr float kClearedKept = 0.8f;
constexpr std::size_t kWithheldRepeats = 3;
constexpr float kWithheldTolerance = 0.02f;

// A note held: once one period has been named kHeldAfter analyses in a row, at least
// kSteadyCalls after the latest onset, the note is held until a string is struck (an
// attack that leaves the window kBurstRise louder than the one before it, or an onset
// within kCandidateCalls of which the window grows kBurstRise louder than before it; a
// damper's or a noise's onset does not), a window louder than it was then, or silence.
// Over what is left of the note once the window has fallen below kDecayedLevel of its
// level, noise swells and sags by more than that between windows, to the point of
// showing as an attack or an onset: a string struck must then raise the level
// kDecayedBurstRise times.
// A decaying string may leave one partial standing out of the rest (a steel string's
// third harmonic in its release) or let noise through:
// - a pick at a whole fraction (up to 1/kHeldHarmonicMax, within kHeldTolerance) of a key
//   maximum at the held note's pitch class is read as that key maximum when it reaches
//   kHeldPeakRatio of the highest and the clarity threshold, and the harmonics it does
//   not share with the pick carry kHeldOwnShare of its series (the lower note sounds);
// - another pitch class read with a clarity under kUnheldClarity is named only from its
//   kUnheldRepeats-th analysis in a row (a note struck so softly that no onset shows
//   still comes through); once the window has fallen below kDecayedLevel of the held
//   note's level, only when read with a clarity of kDecayedClarity (in a release, what
//   is left of the string, a partial or two in noise, reads as another note faintly).
constexpr std::size_t kHeldAfter = 5;
constexpr std::size_t kHeldHarmonicMax = 6;
constexpr float kHeldTolerance = 0.06f;
constexpr float kHeldPeakRatio = 0.8f;
constexpr float kHeldOwnShare = 0.02f;
constexpr float kUnheldClarity = 0.6f;
constexpr std::size_t kUnheldRepeats = 3;
constexpr float kDecayedLevel = 0.3f;
constexpr float kDecayedClarity = 0.9f;
constexpr float kDecayedBurstRise = 1.3f;

// The highest fretted note (E6 on 24 frets) lies below kFrettedTopHz; a pick above it
// may be one harmonic standing out of a lower note (see pickPeriod).
constexpr float kFrettedTopHz = 1400.0f;
// The highest frequency named: the range's top and the few cents a sharp string adds.
constexpr float kNamedTopHz = PitchTracker::kMaxFrequency * 1.03f;
constexpr float kLowerNoteShare = 0.15f;
constexpr float kBelowFrom = 0.25f;  // of the pick's frequency: the band weighed below it

// Strings left ringing. Each analysis keeps its window's power spectrum twice: plain
// (an onset shows there at once) and under a Hann taper (a plain window's leakage lets
// neighbouring partials of strings a fourth apart beat in each other's bins). The last
// kHistory of each are kept, up to kFollowTopHz (a high note's few partials all count).
//
// An onset: bins of the plain spectrum rising above kOnsetRatio times the most they had
// in the older analyses kept (all but the kRecentKept newest), together carrying
// kOnsetShare of the window's power, from kFreshBelowHz up (a string struck adds nothing
// lower, while a rumble, wind on the microphone or a knock on its stand does). It ends
// when they fall below kOnsetEnd of that share or kOnsetPeakEnd of their peak.
constexpr std::size_t kHistory = 6;
constexpr double kFollowTopHz = 5000.0;
constexpr std::size_t kRecentKept = 2;
constexpr float kOnsetRatio = 16.0f;
constexpr double kOnsetShare = 0.01;
constexpr double kOnsetEnd = 0.5;
constexpr double kOnsetPeakEnd = 0.25;
// Broadband noise's bins wander: one that sat in a null through the older analyses
// (windows sharing most of their samples) may rise kOnsetRatio times to the noise's
// ordinary level, and in noise loud against a decaying note enough of them carry
// kOnsetShare. A partial struck rises over the bins beside it as well, so an onset also
// needs kOnsetClearShare of the window's power from bins that rose kOnsetBesideRatio
// times over the most either neighbour had in the older analyses; unless the sound
// before was mostly peaks (kOnsetPeakedOld: strings, whose partials' leakage may lie
// beside those of a string struck among them). A second burst of an attack being
// followed needs neither; nor does an onset whose risen bins carry kOnsetGrowingShare of
// the window in two analyses in a row, the second kOnsetGrowth times the first: strings
// through one amplifier leave no bin standing clear of its neighbours (the clipping
// fills the spectrum between partials), while noise's wandering bins do not swell so.
constexpr float kOnsetBesideRatio = 8.0f;
constexpr double kOnsetClearShare = 0.0005;
constexpr float kOnsetPeakedOld = 0.9f;
constexpr double kOnsetGrowingShare = 0.03;
constexpr double kOnsetGrowth = 1.5;
// Overdriven strings ring with dense series of strong partials, whose leakage in the
// plain spectrum fills the bins between them: a string struck among them may rise
// nowhere kOnsetRatio times over what its bins held, and show no onset there. Where the
// plain spectrum shows none, the tapered one (its leakage falls away within a few bins)
// is read the same way against the tapered spectra kept: its risen bins must carry
// kTaperedOnsetShare of the window, and the sound before be strings, not noise (whose
// wandering bins rise there more readily): kOnsetPeakedOld peaks or, dense series
// leaving few peaks standing over the bins around them, a spectrum whose geometric
// mean lies under kStringsFlatness of its arithmetic mean (between the partials the
// tapered spectrum falls far below its mean, where noise fills it: strings read under
// 0.0003, a note in pink noise over 0.015).
constexpr double kTaperedOnsetShare = 0.02;
constexpr double kStringsFlatness = 0.002;
// An onset at least kSteadyCalls analyses after the previous one keeps the most each
// tapered bin had in those older analyses as what sounded before it: a note named until
// then, or a sound no note was named in (loud mains hum, strings whose common period
// the window read unclearly). Within kCandidateCalls (counted anew from a second burst
// of the attack, a pick's scrape before the string sounds, that leaves the window
// kBurstRise louder than before the onset) the added power (above kFreshMargin times
// the old) must name a note with a clarity of kAdoptClarity (kStruckAdoptClarity over
// strings, below; at a harmonic of the note named before the onset, in a window
// kBurstRise louder than the one before it: a string struck adds to what rings, while in
// a note ringing on an onset may be some of its own partials swelling, as a distorted
// string's do); the onset is then followed for kFollowCalls analyses (also when the
// window names the new note itself: the old strings may outlast it): while the window
// names a note that draws at least kPlainOldMin of its harmonics' power from the old
// sound, and the old sound was mostly that note's harmonics (kOldPitched, not noise) or,
// several strings ringing, mostly peaks of the spectrum (kOldPeaked: standing
// kPeakAbove over the bins around them) with the named note among them
// (kOldPitchedMin), the note struck since is named from the power it added instead.
// Older strings only decay, so that is the new note's own spectrum. So it is when the
// window names the common period of the old sound and a note struck at one of its
// harmonics (the fifth above the octave of a ringing string): the named period's other
// harmonics then keep kOwnHarmonicsOld of old power.
constexpr std::size_t kSteadyCalls = 20;
constexpr std::size_t kCandidateCalls = 10;
constexpr float kBurstRise = 1.1f;
constexpr std::size_t kFollowCalls = 100;
constexpr float kFreshMargin = 2.0f;
constexpr float kAdoptClarity = 0.8f;
constexpr float kPlainOldMin = 0.3f;
constexpr float kOwnHarmonicsOld = 0.5f;
constexpr float kOldPitched = 0.5f;
constexpr float kOldPeaked = 0.6f;
constexpr float kPeakAbove = 10.0f;
constexpr float kOldPitchedMin = 0.03f;
// A string struck over strings (the window kBurstRise louder than before the onset, the
// old sound kOldPeaked peaks) is taken at a clarity of kStruckAdoptClarity: an overdriven
// low string's dense series lies partly under the ringing strings' partials, and what
// the subtraction leaves of it reads less clearly than a clean string's, while the old
// strings go on being named.
constexpr float kStruckAdoptClarity = 0.65f;
// The added power names a note only when it holds at least kFreshShareMin of the
// window's, the old sound still kOldShareMin (unless the window names the common
// period above), and at most kFreshOldMax of the new
// note's harmonics was there before. Below kFreshBelowHz nothing counts as added. Where
// the window names nothing, the added power must be clearer still, and hardly there
// before: the note followed, named by the analysis before, at most kUnnamedFollowedOldMax
// (strings sounding through one amplifier: the clipping mixes them, leaving some of the
// old sound at the new note's harmonics), any other at most kUnnamedFreshOldMax. (Once
// the note has gone unnamed, noise read against the sound before its onset can pass
// the looser bar.)
constexpr double kFreshShareMin = 0.002;
constexpr double kOldShareMin = 0.2;
constexpr float kFreshOldMax = 0.5f;
constexpr float kFreshBelowHz = 45.0f;
constexpr float kUpperShare = 0.01f;  // of the added note's harmonic power above its first
constexpr float kUnnamedFreshClarity = 0.9f;
constexpr float kUnnamedFreshOldMax = 0.1f;
constexpr float kUnnamedFollowedOldMax = 0.3f;
// The note followed may be left with its octave alone above the old sound (its own
// fundamental sunk under a ringing string's harmonic): read this clearly, it still names it.
constexpr float kFollowedOctaveClarity = 0.9f;
// A window reading a period within kBlurredSemitones of the note followed, less clearly
// than the power added reads that note, reads the note blurred by the strings ringing.
constexpr float kBlurredSemitones = 1.5f;
// The window may name a string left ringing while the note followed, struck at its
// harmonic k (up to kHeldHarmonicMax), still sounds: the string's partials outlast or
// outswell the power the note added (an overdriven string's do). The note is named while
// at most kFollowedHarmonicOld of its harmonics' power was there before the onset, they
// carry kFollowedHarmonicShare of the named period's series, and that period's other
// harmonics are mostly old (kOwnHarmonicsOld); only for the note first taken at the
// onset, and not while a newer onset waits to be followed.
constexpr float kFollowedHarmonicOld = 0.45f;
constexpr float kFollowedHarmonicShare = 0.1f;
// The added power may read an overdriven string struck among others less clearly than
// kAdoptClarity for as long as its attack lasts (what the subtraction leaves of its dense
// series), or find more than kFreshOldMax of the new note's harmonics' power there before
// (a ringing string loud on one of them, as an E6 on a C4's fifth), but it reads the same
// note again and again, where what noise adds wanders: kAdoptRepeats analyses in a row
// reading one pitch class, each at least kRepeatedClarity with at most kFreshOldMax (or,
// another note than the one named before the onset, kRepeatedOldMax) of its harmonics'
// power there before, take the onset, once the window is kBurstRise louder than before
// it and the old sound was kRepeatedPeaked peaks (strings, not a note fading into noise).
// One analysis between them may read nothing that steady (the attack's scrape blurring
// the added power for a moment); one reading another pitch class starts the count anew.
constexpr std::size_t kAdoptRepeats = 3;
constexpr float kRepeatedClarity = 0.55f;
constexpr float kRepeatedOldMax = 0.8f;
constexpr float kRepeatedPeaked = 0.2f;
// A period named between two tones: its harmonics hold under kBetweenShare of the power.
constexpr float kBetweenShare = 0.05f;
// A string struck over strings left ringing may sound above every note named (a harmonic
// high on the neck, near 4 kHz): the power it added names no note, yet the old strings
// are no longer what was played. Where the power added since a pending onset holds
// kAboveRangeAdded of the window's, kAboveRangeShare of it above kNamedTopHz and
// kAboveRangeTone of that in one partial, the window has grown kBurstRise louder since
// the onset and the period it names drew kAboveRangeOld of its harmonics' power from the
// sound before, the onset is followed naming nothing: the older strings are not named
// over the new sound.
constexpr double kAboveRangeAdded = 0.01;
constexpr double kAboveRangeShare = 0.9;
constexpr double kAboveRangeTone = 0.5;
constexpr float kAboveRangeOld = 0.7f;

// A guitar tuned as a whole off A440 (tuned by ear to itself, or drifted): notes are
// named on its own tuning, which the notes it holds show. A plucked string sounds sharp
// as it is struck and settles over a tenth of a second or so; on a guitar tuned sharp
// its attacks would otherwise name the note above. The tuning moves by 1/kTuningCalls
// of each held note's offset from the nearest semitone per analysis (a settled reading
// of kTuningClarity, no attack, no string followed under ringing ones), within
// kTuningMaxCents of A440: halfway between two semitones no guitar's tuning can be told.
constexpr double kTuningCalls = 200.0;
constexpr float kTuningClarity = 0.9f;
constexpr double kTuningMaxCents = 40.0;

int pitchClassOf(float hz)
{
    const long midi = std::lround(69.0 + 12.0 * std::log2(double(hz) / 440.0));
    return int(((midi % 12) + 12) % 12);
}

// k when `longer` is within `tolerance` (3 %) of a whole multiple k >= 2 of `shorter`, else 0.
std::size_t wholeMultiple(float longer, float shorter, float tolerance = 0.03f)
{
    const float ratio = longer / shorter;
    const float k = std::round(ratio);
    return k >= 2.0f && std::fabs(ratio - k) <= tolerance * k ? std::size_t(k) : 0;
}

} // namespace

struct PitchTracker::Impl {
    double rate;
    std::size_t window;
    std::size_t fftSize;
    std::size_t minLag;
    std::size_t maxLag;      // longest lag searched
    std::size_t namedLag;    // longest lag that can be named
    std::size_t topBin;      // highest spectrum bin harmonicPower weighs
    std::size_t struckBin;   // lowest bin a string struck adds to (see kFreshBelowHz)
    std::size_t rumbleBins;  // bins [1, rumbleBins) hold a rumble (see kRumbleTopHz)

    PitchTracker::Tuning tuning;
    LowPass lowPass;
    float loneToneTopHz;  // half the low-pass: above it a note's second harmonic is cut

    std::vector<float> centred;
    std::vector<double> energy;  // prefix sums of the squared samples analysed
    std::vector<float> nsdf;
    std::vector<float> power;  // power spectrum of the samples analysed, zero-padded
    std::size_t spectrumLength = 0;  // how many samples `power` was taken from
    bool attack = false;       // the window holds an attack that has only just begun
    bool attackBefore = false;     // the analysis before held one
    bool attackFromQuiet = false;  // the attack under way rose from quiet (see kQuietRise)
    int clearAttackClass = -1;     // the pitch class named clearly in it, -1 when none
    int loneLowClass = -1;         // the pitch class named over a lone low tone since the strike, -1 when none
    int loneLowTaken = -1;         // that of the fraction over one this analysis took at a strike, -1 when none

    // Noise cleared from the spectrum (see kFloorTopHz): all sized in the constructor.
    std::size_t floorBins;            // bins [1, floorBins) are weighed
    std::vector<std::size_t> bandEnd;  // the bands: [previous end, end), the first from 1
    std::vector<float> bandCentre;
    std::vector<float> bandLevel;     // log of the floor at each band's centre
    std::vector<float> logBin;        // log(k)
    std::vector<float> floorPower;    // per bin; also the quantiles' scratch
    bool cleared = false;             // the NSDF is that of the cleared spectrum
    float clearedKept = 1.0f;         // the share of the power clearing kept
    float rumbleKept = 1.0f;          // the share left once a rumble was taken out, 1 when none was
    float withheldPeriod = 0.0f;      // the pick of the cleared NSDF short of its raised bar, or 0
    float withheldTop = 0.0f;
    float lastWithheld = 0.0f;        // the previous analysis's withheld pick
    std::size_t withheldRepeats = 0;  // analyses in a row that withheld that period

    // Strings left ringing (see kHistory): all sized in the constructor.
    std::size_t bins;               // spectrum bins kept per analysis (up to kHarmonicsTopHz)
    std::vector<float> history;     // the last kHistory power spectra, a ring
    std::vector<float> plainHistory;  // the same analyses' untapered spectra (onsets show at once)
    std::size_t historyNext = 0, historyCount = 0;
    double lastRisenShare = 0.0;  // the share of the window the previous analysis's risen bins carried
    std::vector<float> before;      // what sounded before the onset being followed
    std::vector<float> candidate;   // what sounded before the latest onset, until it names a note
    std::vector<float> olderHigh;   // the most each bin had in the older analyses (see followOnsets); scratch
    std::vector<float> fresh;       // power added since; scratch
    std::vector<float> filtered;    // the low-passed window
    std::vector<float> taper;       // a Hann window
    std::vector<float> taperAcf;    // its autocorrelation over its value at lag 0
    std::vector<float> tapered;     // the power spectrum of the tapered window
    std::vector<float> freshCurve;  // its normalised autocorrelation
    bool following = false;         // `before` holds an onset's old sound
    std::size_t followedFor = 0;    // analyses since `before` was taken
    int followedClass = -1;         // pitch class last named from the added power
    int adoptedClass = -1;          // the first, when the onset was taken
    int beforeClass = -1;           // the pitch class last named before that onset, -1 when none
    float beforeLevel = 0.0f;       // the amplitude of the analysis before it
    bool beforeStruck = false;      // the window had grown kBurstRise louder than that when taken
    bool inOnset = false;
    bool candidatePending = false;
    float candidatePeaked = 0.0f;   // peakedShare(candidate)
    float beforePeaked = 0.0f;      // peakedShare(before)
    double onsetPeak = 0.0;
    std::size_t sinceNamed = 0;     // analyses since one was last named
    std::size_t sinceOnset = 0;     // analyses since the latest onset began
    int heldClass = -1;             // pitch class of the note held (see kHeldAfter), -1 when none
    double tuningRatio = 1.0;       // the guitar's tuning against A440 (see kTuningCalls)
    float heldLevel = 0.0f;         // the window's amplitude when it was taken
    float lastLevel = 0.0f;         // the previous analysis's amplitude
    float latestOnsetLevel = 0.0f;  // that of the analysis before the latest onset
    std::size_t sinceLatestOnset = kCandidateCalls;  // analyses since it began, up to that
    float onsetLevel = 0.0f;        // that of the analysis before the candidate's onset
    float onsetPeriod = 0.0f;       // the period it named, 0 when none
    int onsetNamedClass = -1;       // the pitch class last named before it, -1 when none
    bool onsetStoodClear = false;   // bins rose clear of their neighbours at it
    int candidateClass = -1;        // the pitch class the power added since reads steadily
    std::size_t candidateRepeats = 0;  // analyses in a row reading it
    bool candidateMissed = false;      // the last analysis read nothing steady between them
    int lastNamedClass = -1;        // the pitch class of the last note named
    std::size_t sinceStruck = 0;    // analyses since an onset or an attack, up to kSteadyCalls
    float namedPeriod = 0.0f;       // the last analysis's period, 0 when it named nothing
    std::size_t namedRepeats = 0;   // analyses in a row naming it
    int otherClass = -1;            // a pitch class other than the held note's, picked in
    std::size_t otherRepeats = 0;   // this many analyses in a row
    FftwBuffer<float> time;
    FftwBuffer<fftwf_complex> spectrum;
    fftwf_plan forward = nullptr;
    fftwf_plan inverse = nullptr;
    float lastClarity = 0.0f;

    Impl(double sampleRate, std::size_t windowSize, const PitchTracker::Tuning &t)
        : rate(sampleRate)
        , window(windowSize)
        , tuning(t)
        , lowPass(std::min(double(t.lowPassHz), 0.4 * sampleRate), sampleRate)
        , loneToneTopHz(0.5f * (t.lowPassHz > 0.0f ? t.lowPassHz : float(kHarmonicsTopHz)))
    {
        if (!(sampleRate > 0) || windowSize < 64)
            throw std::invalid_argument("PitchTracker: bad sample rate or window size");
        minLag = std::max<std::size_t>(2, std::size_t(std::floor(rate / kMaxFrequency)));
        namedLag = std::size_t(std::ceil(rate / kMinFrequency)) + 1;
        maxLag = std::min(window / 2, std::size_t(std::ceil(rate / kLowestPeriodHz)) + 1);
        fftSize = 1;
        while (fftSize < window + maxLag + 1)
            fftSize *= 2;

        centred.resize(window);
        energy.resize(window + 1);
        nsdf.resize(maxLag + 2);
        power.resize(fftSize / 2 + 1);
        topBin = std::min(fftSize / 2 - 3, std::size_t(kHarmonicsTopHz * double(fftSize) / rate));
        struckBin = std::size_t(kFreshBelowHz * double(fftSize) / rate);
        rumbleBins = std::size_t(kRumbleTopHz * double(fftSize) / rate);
        bins = std::max(topBin + 1, std::min(fftSize / 2 + 1, std::size_t(kFollowTopHz * double(fftSize) / rate) + 1));
        floorBins = std::min(fftSize / 2 + 1, std::size_t(kFloorTopHz * double(fftSize) / rate));
        const auto bandMin = std::max<std::size_t>(4, std::size_t(kFloorBandHz * double(fftSize) / rate));
        for (std::size_t from = 1; from < floorBins;) {
            const std::size_t width = std::max(bandMin, std::size_t(kFloorBandShare * double(from)));
            std::size_t to = std::min(floorBins, from + width);
            if (floorBins - to < width / 2)
                to = floorBins;  // no sliver of a band at the top
            bandEnd.push_back(to);
            bandCentre.push_back(0.5f * float(from + to - 1));
            from = to;
        }
        bandLevel.resize(bandEnd.size());
        logBin.resize(floorBins);
        for (std::size_t k = 1; k < floorBins; ++k)
            logBin[k] = std::log(float(k));
        floorPower.resize(floorBins);
        history.resize(kHistory * bins);
        plainHistory.resize(kHistory * bins);
        before.resize(bins);
        candidate.resize(bins);
        olderHigh.resize(bins);
        tapered.resize(bins);
        filtered.resize(window);
        taper.resize(window);
        for (std::size_t i = 0; i < window; ++i)
            taper[i] = float(0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * (double(i) + 0.5) / double(window)));
        taperAcf.resize(maxLag + 2);
        double zero = 0.0;
        for (std::size_t tau = 0; tau < taperAcf.size(); ++tau) {
            double sum = 0.0;
            for (std::size_t i = 0; i + tau < window; ++i)
                sum += double(taper[i]) * taper[i + tau];
            if (tau == 0)
                zero = sum;
            taperAcf[tau] = float(std::max(sum / zero, 1e-3));
        }
        fresh.resize(bins);
        freshCurve.resize(maxLag + 2);
        time = fftwAlloc<float>(fftSize);
        spectrum = fftwAlloc<fftwf_complex>(fftSize / 2 + 1);

        std::lock_guard lock(plannerMutex());
        forward = fftwf_plan_dft_r2c_1d(int(fftSize), time.get(), spectrum.get(), FFTW_MEASURE);
        inverse = fftwf_plan_dft_c2r_1d(int(fftSize), spectrum.get(), time.get(), FFTW_MEASURE);
        if (!forward || !inverse) {
            if (forward)
                fftwf_destroy_plan(forward);
            if (inverse)
                fftwf_destroy_plan(inverse);
            throw std::runtime_error("PitchTracker: FFTW planning failed");
        }
    }

    ~Impl()
    {
        std::lock_guard lock(plannerMutex());
        fftwf_destroy_plan(forward);
        fftwf_destroy_plan(inverse);
    }

    PitchReading analyze(std::span<const float> input);
    void spectrumFrom(std::size_t from, std::size_t n);
    // Loads `power` back into `spectrum` for nsdfOf (the transforms since used it as scratch).
    void spectrumFromPower()
    {
        fftwf_complex *s = spectrum.get();
        for (std::size_t k = 0; k <= fftSize / 2; ++k) {
            s[k][0] = power[k];
            s[k][1] = 0.0f;
        }
    }
    bool clearNoise(std::size_t n);
    // The share of the energy of the `len` samples spectrumFrom last took that spectrum
    // bins of this much power hold: by Parseval, each bin (standing for itself and its
    // mirror) holds 2 / fftSize of it per unit of power.
    double energyShare(double binPower, std::size_t len) const
    {
        return 2.0 * binPower / (double(fftSize) * energy[len]);
    }
    std::size_t nsdfOf(std::size_t len);
    void reset();
    void followOnsets();
    float freshPeriod(const std::vector<float> &old, std::size_t lags, float *top, bool oldStays);
    // Whether the power added that freshPeriod left in `fresh` lies above the named range
    // in one partial (see kAboveRangeAdded).
    bool addedAboveRange() const;
    // held: the held note's pitch class, -1 when none is held.
    // added: the curve is that of the power added since an onset (see freshPeriod).
    float pickPeriod(const std::vector<float> &curve, std::size_t lags, const float *spectrumPower, bool settling,
                     float *top, int held = -1, bool added = false);
    void holdNote(float period, float amplitude);
    void followTuning(float period, float clarity);
    // The pitch class of hz on the guitar's own tuning.
    int classOf(float hz) const { return pitchClassOf(float(hz / tuningRatio)); }
    static float refinePeak(const std::vector<float> &curve, std::size_t lag, float *top);
    // The share of the power in `power` from kLoneToneFrom of rate / period up to topBin
    // that lies in the main lobes of its harmonics, 0 when its first two hold under
    // kLoneToneLowest of theirs.
    float harmonicShare(float period) const;
    // Calls visit(h, first, last) with the bins [first, last] of the main lobe of each
    // harmonic h of rate / period up to topBin: up to `widest` bins either side of it (a
    // whole window's partial reaches 2), short of the lobes of its neighbours.
    template <typename Visit>
    void forEachHarmonicLobe(float period, Visit visit, std::size_t widest = 2) const
    {
        const float binsPerHarmonic = float(fftSize) / period;
        const auto halfWidth = std::size_t(std::clamp((binsPerHarmonic - 1.0f) / 2.0f, 0.0f, float(widest)));
        for (std::size_t h = 1;; ++h) {
            const auto b = std::size_t(std::lround(float(h) * binsPerHarmonic));
            if (b > topBin)
                break;
            visit(h, b - std::min(b, halfWidth), std::min(b + halfWidth, bins - 1));
        }
    }
    // Spectrum power at the harmonics h of rate / period up to topBin for which
    // counted(h) holds, each summed over the bins of its main lobe (see
    // forEachHarmonicLobe); *all gets that of all.
    template <typename Counted>
    float seriesPower(const float *spectrumPower, float period, Counted counted, float *all, std::size_t widest = 2) const
    {
        float kept = 0.0f, total = 0.0f;
        forEachHarmonicLobe(period, [&](std::size_t h, std::size_t from, std::size_t to) {
            float p = 0.0f;
            for (std::size_t i = from; i <= to; ++i)
                p += spectrumPower[i];
            total += p;
            if (counted(h))
                kept += p;
        }, widest);
        *all = total;
        return kept;
    }
    // The power of every step-th harmonic of rate / period.
    float harmonicPower(const float *spectrumPower, float period, std::size_t step, float *all) const
    {
        return seriesPower(spectrumPower, period, [step](std::size_t h) { return h % step == 0; }, all);
    }
    float oldShare(const std::vector<float> &old, float period, float *ofOld = nullptr, std::size_t skipEvery = 0) const;
    float peakedShare(const std::vector<float> &powers) const;
    // Geometric over arithmetic mean of a spectrum's bins from struckBin up.
    double flatness(const std::vector<float> &powers) const;
    // A string struck since an onset: the level has risen by kBurstRise over `before`,
    // the level of the analysis before it.
    static bool struckSince(float level, float before) { return level >= kBurstRise * before; }
};

PitchReading PitchTracker::Impl::analyze(std::span<const float> input)
{
    lastClarity = 0.0f;
    loneLowTaken = -1;
    const std::size_t n = std::min(input.size(), window);
    const float *src = input.data() + (input.size() - n);
    if (n < 2 * minLag + 2)
        return {};

    // Non-finite samples make the window meaningless; denormals are flushed so that
    // a hardware path that feeds them cannot slow every later operation down.
    bool finite = true;
    double sum = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        float x = src[i];
        if (!std::isfinite(x)) {
            finite = false;
            x = 0.0f;
        } else if (std::fabs(x) < 1e-20f) {
            x = 0.0f;
        }
        centred[i] = x;
        sum += x;
    }
    const float mean = float(sum / double(n));
    double squares = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        centred[i] -= mean;
        squares += double(centred[i]) * centred[i];
    }
    PitchReading reading;
    reading.amplitude = float(std::sqrt(squares / double(n)));
    if (!finite || !(reading.amplitude >= tuning.silenceRms)) {
        reset();
        return reading;
    }

    if (tuning.lowPassHz > 0.0f)
        lowPass.run(centred.data(), filtered.data(), n);
    else
        std::copy_n(centred.data(), n, filtered.data());
    const bool stream = tuning.followRinging && n == window;

    spectrumFrom(0, n);
    const double recent = (energy[n] - energy[n - n / 4]) / double(n / 4);
    const double earlier = energy[n / 8] / double(n / 8);
    attack = recent > kAttackRise * earlier;
    if (!attack) {
        attackFromQuiet = false;
        clearAttackClass = -1;
    } else if (!attackBefore) {
        attackFromQuiet = recent > kQuietRise * earlier;
    }
    if (attack && !attackBefore)
        loneLowClass = -1;
    attackBefore = attack;
    std::size_t attackStart = 0;
    bool attackKept = false;  // the attack fills at least kAttackKept of the window
    if (attack) {
        const double threshold = std::max(std::sqrt(recent * earlier), kAttackFloor * recent);
        std::size_t from = n;
        while (from >= kAttackBlock && energy[from] - energy[from - kAttackBlock] >= threshold * double(kAttackBlock))
            from -= kAttackBlock;
        attackKept = double(n - from) >= kAttackKept * double(n);
        if (from > 0 && attackKept)
            attackStart = from;
    }
    // The pitch is read from the attack when the window holds one, else from the whole
    // window, cleared of noise; onsets are followed in the whole window's spectra (below).
    cleared = !attack && clearNoise(n);
    std::size_t lags = attackStart == 0 ? nsdfOf(n) : 0;

    if (stream) {
        // The tapered window's spectrum, for following onsets: a plain window's leakage
        // lets strong neighbouring partials beat in each other's bins.
        float *t = time.get();
        for (std::size_t i = 0; i < n; ++i)
            t[i] = filtered[i] * taper[i];
        std::fill(t + n, t + fftSize, 0.0f);
        fftwf_execute(forward);
        const fftwf_complex *s = spectrum.get();
        for (std::size_t k = 0; k < bins; ++k)
            tapered[k] = s[k][0] * s[k][0] + s[k][1] * s[k][1];
        followOnsets();
    } else {
        reset();
    }
    if (attackStart > 0) {
        spectrumFrom(attackStart, n);
        lags = nsdfOf(n - attackStart);
    }

    sinceStruck = !stream || attack || inOnset ? 0 : std::min(sinceStruck + 1, kSteadyCalls);
    auto struck = [&](float level) {
        return reading.amplitude >= (level < kDecayedLevel * heldLevel ? kDecayedBurstRise : kBurstRise) * level;
    };
    if (!stream || reading.amplitude > heldLevel || (attack && struck(lastLevel)) ||
        (sinceLatestOnset < kCandidateCalls && struck(latestOnsetLevel)))
        heldClass = -1;

    float top = 0.0f;
    withheldPeriod = 0.0f;
    float period = pickPeriod(nsdf, lags, power.data(), attack, &top, heldClass);
    if (attackKept && period == 0.0f && !cleared) {
        // `power` still holds the whole window's spectrum unless the attack was cut out.
        if (attackStart > 0)
            spectrumFrom(0, n);
        else
            spectrumFromPower();
        cleared = clearNoise(n);
        if (cleared) {
            lags = nsdfOf(n);
            period = pickPeriod(nsdf, lags, power.data(), attack, &top, heldClass);
        }
    }
    if (attack && attackFromQuiet && period > 0.0f && top >= kClearAttackClarity)
        clearAttackClass = classOf(float(rate / period));
    auto samePeriod = [](float a, float b) { return std::fabs(a - b) <= kWithheldTolerance * b; };
    const bool again = withheldPeriod > 0.0f && lastWithheld > 0.0f &&
                       (samePeriod(withheldPeriod, lastWithheld) || samePeriod(withheldPeriod, 2.0f * lastWithheld) ||
                        samePeriod(2.0f * withheldPeriod, lastWithheld));
    withheldRepeats = withheldPeriod > 0.0f ? (again ? withheldRepeats + 1 : 1) : 0;
    lastWithheld = withheldPeriod;
    if (period == 0.0f && withheldRepeats >= kWithheldRepeats) {
        period = withheldPeriod;
        top = withheldTop;
    }
    if (cleared && heldClass >= 0 && !(period > 0.0f && classOf(float(rate / period)) == heldClass)) {
        spectrumFromPower();
        cleared = false;
        nsdfOf(n);
        period = pickPeriod(nsdf, lags, power.data(), attack, &top, heldClass);
    }
    const int chosenClass = period > 0.0f ? classOf(float(rate / period)) : -1;
    if (heldClass >= 0 && chosenClass >= 0 && chosenClass != heldClass) {
        otherRepeats = chosenClass == otherClass ? otherRepeats + 1 : 1;
        otherClass = chosenClass;
        const bool decayed = reading.amplitude < kDecayedLevel * heldLevel;
        if (decayed ? top < kDecayedClarity : top < kUnheldClarity && otherRepeats < kUnheldRepeats)
            period = 0.0f;
    } else {
        otherClass = -1;
        otherRepeats = 0;
    }
    // Over strings left ringing: when what the window names was mostly sounding before
    // the onset, the note struck since is named from the power it added.
    float candidatePick = 0.0f;  // the period the power added since the pending onset names
    // The window has grown kBurstRise louder than before the pending onset; a string was
    // struck over strings when the old sound was kOldPeaked peaks as well.
    const bool struckSinceOnset = candidatePending && struckSince(reading.amplitude, onsetLevel);
    const bool struckOverStrings = struckSinceOnset && candidatePeaked >= kOldPeaked;
    auto nameAdded = [&](const std::vector<float> &old, bool adopted, float oldPeaked) {
        if (!stream)
            return false;
        const bool named = period > 0.0f;
        const int namedClass = named ? classOf(float(rate / period)) : -1;
        if (adopted && named && namedClass == followedClass)
            return false;  // the window itself names the note followed
        float pitched = 0.0f;
        const float plainOld = named ? oldShare(old, period, &pitched) : 0.0f;
        const bool mostlyNew = named && plainOld < kPlainOldMin;
        float freshTop = 0.0f;
        const float pick = freshPeriod(old, lags, &freshTop, !mostlyNew);
        const int pickClass = pick > 0.0f ? classOf(float(rate / pick)) : -1;
        const float pickOld = pick > 0.0f ? oldShare(old, pick) : 1.0f;
        const bool inRange = pick > 0.0f && float(rate / pick) <= kMaxFrequency;
        bool clear = inRange && pickOld <= kFreshOldMax;
        if (!adopted) {
            candidatePick = pick;
            const bool steady = inRange && freshTop >= kRepeatedClarity &&
                                pickOld <= (pickClass == onsetNamedClass ? kFreshOldMax : kRepeatedOldMax);
            if (!steady && candidateRepeats > 0 && !candidateMissed) {
                candidateMissed = true;
            } else {
                candidateMissed = false;
                candidateRepeats = steady ? (pickClass == candidateClass ? candidateRepeats + 1 : 1) : 0;
                candidateClass = steady ? pickClass : -1;
            }
        }
        const bool repeated =
            !adopted && candidateRepeats >= kAdoptRepeats && oldPeaked >= kRepeatedPeaked && struckSinceOnset;
        clear = clear || repeated;
        const bool namesPick = named && pickClass == namedClass;
        const bool oldPitched =
            pitched >= kOldPitched || (oldPeaked >= kOldPeaked && pitched >= kOldPitchedMin);
        // Two nearly pure tones a step or two apart beat, and the NSDF takes the period
        // between them: a period whose harmonics hold almost none of the window's power
        // is no new note (above the fretted notes pickPeriod weighs picks on its own).
        auto betweenTones = [&] {
            if (float(rate / period) > kFrettedTopHz)
                return false;
            float series = 0.0f, total = 0.0f;
            harmonicPower(tapered.data(), period, 1, &series);
            for (std::size_t k = 1; k <= topBin; ++k)
                total += tapered[k];
            return series < kBetweenShare * total;
        };
        // The window's own reading may be a mixture (a period between the note followed
        // and a ringing string's sub-octave, whose harmonics catch the new note's
        // partials a few hertz off) while the power added still names the note followed
        // clearly, or more clearly than the window names a period next to it (the note
        // blurred by the strings, or by what one amplifier's clipping makes of them all;
        // however clearly the window reads it: a nearly pure low note's key maximum,
        // pulled off by a ringing string whose partials fall near its harmonics, can read
        // as clearly as one period explaining the window): that note is named, unless a
        // newer onset waits to be followed.
        const bool followedOn = adopted && !candidatePending && pick > 0.0f && pickClass == followedClass;
        const bool blurred = followedOn && named && freshTop > top &&
                             std::fabs(std::log2(period / pick)) < kBlurredSemitones / 12.0f;
        const bool followedClear =
            followedOn && (blurred || (top < kMixedClarity && freshTop >= kFollowedOctaveClarity));
        // The window names the note named before the onset followed, grown louder since:
        // that note is one of the old strings (overdriven ones, whose dense series is
        // neither mostly one note's nor mostly peaks), under the note struck.
        const bool namesNoteBefore = adopted && named && namedClass == beforeClass &&
                                     struckSince(reading.amplitude, beforeLevel);
        if (named && !namesPick && (mostlyNew || !oldPitched) && !namesNoteBefore && !followedClear &&
            !betweenTones()) {
            // The window names a new note, or the old sound was no strings; unless the
            // window names the common period of the old sound and a note struck at one
            // of its harmonics: the named period's other harmonics are then mostly old.
            const std::size_t k = pick > 0.0f ? wholeMultiple(period, pick) : 0;
            if (k == 0 || oldShare(old, period, nullptr, k) < kOwnHarmonicsOld)
                return false;
        }
        const bool stillFollowed = adopted && pickClass == followedClass && freshTop >= kFollowedOctaveClarity;
        if (clear && !stillFollowed && float(rate / pick) <= loneToneTopHz) {
            // A lone overtone swelling (in a distorted note) is no new note: a string
            // brings its upper harmonics with it. Where the low-pass cuts the second
            // harmonic, a lone tone may be a note: a harmonic played on a string, or a
            // high fret's nearly pure tone.
            float all = 0.0f;
            const float first = seriesPower(fresh.data(), pick, [](std::size_t h) { return h == 1; }, &all);
            if (!(all - first >= kUpperShare * all))
                clear = false;
        }
        const bool followedNamed = followedOn && sinceNamed == 0 && lastNamedClass == followedClass;
        if (clear && !named && !repeated &&
            (freshTop < kUnnamedFreshClarity ||
             pickOld > (followedNamed ? kUnnamedFollowedOldMax : kUnnamedFreshOldMax)))
            clear = false;
        if (clear && !adopted && !repeated && freshTop < (struckOverStrings ? kStruckAdoptClarity : kAdoptClarity))
            clear = false;  // an onset is followed only once it names a clear note
        if (clear && !adopted && onsetPeriod > 0.0f && wholeMultiple(onsetPeriod, pick) != 0 && !struckSinceOnset)
            clear = false;
        if (clear && adopted && namesPick)
            clear = false;  // the window itself names the note followed
        if (!clear && adopted && named && !candidatePending && followedClass == adoptedClass) {
            for (std::size_t k = 2; k <= kHeldHarmonicMax; ++k) {
                const float harmonic = period / float(k);
                if (float(rate / harmonic) > kMaxFrequency || classOf(float(rate / harmonic)) != followedClass)
                    continue;
                float series = 0.0f;
                const float shared = harmonicPower(tapered.data(), period, k, &series);
                if (shared >= kFollowedHarmonicShare * series && oldShare(old, harmonic) <= kFollowedHarmonicOld &&
                    oldShare(old, period, nullptr, k) >= kOwnHarmonicsOld) {
                    period = harmonic;
                    return true;
                }
            }
        }
        if (!clear) {
            // The window reads the old strings and the power added names nothing any
            // more (the note struck has faded under them): while a string struck is
            // followed, the older note is not named again.
            if (adopted && beforeStruck && named && !namesPick && plainOld >= kPlainOldMin && oldPitched)
                period = 0.0f;
            return false;
        }
        // A window that names the note struck itself keeps its own reading; the onset is
        // followed all the same, for the strings left ringing may outlast it.
        if (!namesPick) {
            period = pick;
            top = freshTop;
        }
        followedClass = pickClass;
        return true;
    };
    const bool candidateNamed = candidatePending && nameAdded(candidate, false, candidatePeaked);
    const bool aboveRange = candidatePending && !candidateNamed && period > 0.0f && struckSinceOnset &&
                            addedAboveRange() && oldShare(candidate, period) >= kAboveRangeOld;
    if (candidateNamed || aboveRange) {
        if (aboveRange) {
            followedClass = -1;
            period = 0.0f;
        }
        before.swap(candidate);
        beforePeaked = candidatePeaked;
        beforeClass = onsetNamedClass;
        beforeLevel = onsetLevel;
        beforeStruck = struckSinceOnset;
        adoptedClass = followedClass;
        following = true;
        followedFor = 0;
        candidatePending = false;
    } else if (following) {
        following = ++followedFor < kFollowCalls;
        if (following)
            nameAdded(before, true, beforePeaked);
    }
    // A string struck over a note named until the onset: the old note still fills most of
    // the window, but while the window grows louder with the new one and the power added
    // names nothing yet, the old note is not named again; over strings (the old sound
    // kOldPeaked peaks), nor once the window is louder than before the onset, however
    // slowly it grew (an overdriven string's clipped attack), unless the power added
    // reads the old note or a harmonic of it (a distorted string's own partials swelling
    // as its attack settles); nor, however soft the string struck, while the onset lasts
    // when bins rose clear of their neighbours at it (partials struck, not noise's
    // wandering bins nor a distorted string's swelling), unless the power added reads
    // the old note or a harmonic of it all the same.
    if (candidatePending && onsetPeriod > 0.0f && period > 0.0f) {
        const int onsetClass = classOf(float(rate / onsetPeriod));
        const bool addedOwnPartials =
            candidatePick > 0.0f && (classOf(float(rate / candidatePick)) == onsetClass ||
                                     wholeMultiple(onsetPeriod, candidatePick) != 0);
        if (classOf(float(rate / period)) == onsetClass &&
            (struckSince(reading.amplitude, lastLevel) ||
             (!addedOwnPartials && (struckOverStrings || (inOnset && onsetStoodClear)))))
            period = 0.0f;
    }
    if (period > 0.0f) {
        const float f = float(rate / period);
        if (f >= kMinFrequency * 0.97f && f <= kNamedTopHz) {
            reading.frequency = f;
            lastClarity = std::min(top, 1.0f);
        }
    }
    const bool named = reading.frequency > 0.0f;
    if (named) {
        lastNamedClass = classOf(reading.frequency);
        if (lastNamedClass == loneLowTaken)
            loneLowClass = loneLowTaken;
        else if (lastNamedClass != loneLowClass)
            loneLowClass = -1;
    }
    lastLevel = reading.amplitude;
    sinceNamed = named ? 0 : std::min(sinceNamed + 1, kHistory);
    holdNote(named && !inOnset ? period : 0.0f, reading.amplitude);
    if (named && !attack && !following)
        followTuning(period, lastClarity);
    reading.frequency = float(reading.frequency / tuningRatio);
    return reading;
}

// The power spectrum of filtered[from, n), zero-padded, into `power` (and squared into
// `spectrum`, for nsdfOf), less a loud rumble (see kRumbleTopHz), and the prefix sums of
// its squares into `energy`.
void PitchTracker::Impl::spectrumFrom(std::size_t from, std::size_t n)
{
    const std::size_t len = n - from;
    spectrumLength = len;
    float *t = time.get();
    std::copy_n(filtered.data() + from, len, t);
    std::fill(t + len, t + fftSize, 0.0f);
    energy[0] = 0.0;
    for (std::size_t i = 0; i < len; ++i)
        energy[i + 1] = energy[i] + double(t[i]) * t[i];

    fftwf_execute(forward);
    fftwf_complex *s = spectrum.get();
    for (std::size_t k = 0; k <= fftSize / 2; ++k) {
        const float p = s[k][0] * s[k][0] + s[k][1] * s[k][1];
        s[k][0] = p > 1e-30f ? p : 0.0f;
        s[k][1] = 0.0f;
        power[k] = s[k][0];
    }
    double rumble = 0.0;
    for (std::size_t k = 1; k < rumbleBins; ++k)
        rumble += power[k];
    const double share = energy[len] > 0.0 ? energyShare(rumble, len) : 0.0;
    rumbleKept = 1.0f;
    if (share >= kRumbleShare) {
        for (std::size_t k = 1; k < rumbleBins; ++k)
            s[k][0] = power[k] = 0.0f;
        rumbleKept = float(std::max(0.05, 1.0 - share));  // a window of rumble alone does not blow the NSDF up
    }
}

// Clears the noise floor from the power spectrum spectrumFrom(0, n) left for nsdfOf
// when the window holds a note in noise (see kFloorTopHz); returns whether it did.
bool PitchTracker::Impl::clearNoise(std::size_t n)
{
    if (bandEnd.empty())
        return false;
    // Each band's floor: its quantile of the tilted power, as a mean.
    const float toMean = float(-1.0 / std::log(1.0 - kFloorQuantile));
    std::size_t from = 1;
    for (std::size_t b = 0; b < bandEnd.size(); ++b) {
        const std::size_t to = bandEnd[b];
        for (std::size_t k = from; k < to; ++k)
            floorPower[k - from] = power[k] * float(k);
        const auto q = std::size_t(kFloorQuantile * double(to - from));
        std::nth_element(floorPower.begin(), floorPower.begin() + std::ptrdiff_t(q),
                         floorPower.begin() + std::ptrdiff_t(to - from));
        bandLevel[b] = std::log(std::max(floorPower[q] * toMean, 1e-30f));
        from = to;
    }
    // Interpolated per bin, untilted; the tones' power against the floor's.
    double floorSum = 0.0, tones = 0.0;
    std::size_t b = 0;
    for (std::size_t k = 1; k < floorBins; ++k) {
        while (b + 1 < bandCentre.size() && bandCentre[b + 1] < float(k))
            ++b;
        float level = bandLevel[b];
        if (b + 1 < bandCentre.size() && float(k) > bandCentre[b]) {
            const float t = (float(k) - bandCentre[b]) / (bandCentre[b + 1] - bandCentre[b]);
            level += t * (bandLevel[b + 1] - level);
        }
        const float mean = std::exp(level - logBin[k]);
        floorPower[k] = mean;
        floorSum += mean;
        if (power[k] > kToneOver * mean)
            tones += power[k] - mean;
    }
    if (!(tones >= kNoisyMin * floorSum && tones <= kNoisyMax * floorSum))
        return false;
    // The share of the window's energy kept (of what a rumble taken out left).
    fftwf_complex *s = spectrum.get();
    double removed = 0.0;
    for (std::size_t k = 1; k < floorBins; ++k) {
        const float p = s[k][0];
        if (p > 0.0f) {
            s[k][0] = p * p / (p + kFloorOver * floorPower[k]);
            removed += p - s[k][0];
        }
    }
    const double kept = double(rumbleKept) - energyShare(removed, n);
    if (!(kept > 0.0))
        return false;
    clearedKept = float(kept);
    return true;
}

// The NSDF of the `len` samples spectrumFrom last took; returns the longest lag it holds.
std::size_t PitchTracker::Impl::nsdfOf(std::size_t len)
{
    fftwf_execute(inverse);
    const float *t = time.get();
    const double total = energy[len];
    const std::size_t lags = std::min(maxLag, len / 2);
    const float scale = 1.0f / float(fftSize);
    // A cleared spectrum keeps clearedKept of the energy the window's samples hold, one
    // rid of a rumble rumbleKept.
    const double kept = cleared ? double(clearedKept) : double(rumbleKept);
    for (std::size_t tau = 0; tau <= lags + 1; ++tau) {
        const double m = kept * (energy[len - tau] + (total - energy[tau]));
        nsdf[tau] = m > 0.0 ? float(2.0 * double(t[tau] * scale) / m) : 0.0f;
    }
    return lags;
}

// Takes a note to hold once one period has been named long enough after an onset.
void PitchTracker::Impl::holdNote(float period, float amplitude)
{
    const bool same = period > 0.0f && namedPeriod > 0.0f && std::fabs(period - namedPeriod) <= 0.03f * namedPeriod;
    namedRepeats = same ? namedRepeats + 1 : period > 0.0f ? 1 : 0;
    namedPeriod = period;
    if (heldClass < 0 && namedRepeats >= kHeldAfter && sinceStruck >= kSteadyCalls) {
        heldClass = classOf(float(rate) / period);
        heldLevel = amplitude;
    }
}

// Moves the guitar's tuning towards that of the held note while its period is named again.
void PitchTracker::Impl::followTuning(float period, float clarity)
{
    if (heldClass < 0 || namedRepeats < 2 || clarity < kTuningClarity || classOf(float(rate) / period) != heldClass)
        return;
    const double cents = 1200.0 * std::log2(rate / double(period) / 440.0 / tuningRatio);
    const double offset = cents - 100.0 * std::round(cents / 100.0);
    const double moved = std::clamp(1200.0 * std::log2(tuningRatio) + offset / kTuningCalls, -kTuningMaxCents,
                                    kTuningMaxCents);
    tuningRatio = std::exp2(moved / 1200.0);
}

// The guitar's tuning is kept: it is the same guitar after a pause.
void PitchTracker::Impl::reset()
{
    historyNext = historyCount = 0;
    lastRisenShare = 0.0;
    following = inOnset = candidatePending = false;
    attackBefore = attackFromQuiet = false;
    clearAttackClass = loneLowClass = -1;
    followedClass = adoptedClass = beforeClass = onsetNamedClass = candidateClass = lastNamedClass = -1;
    candidateRepeats = 0;
    candidateMissed = false;
    sinceNamed = sinceOnset = sinceStruck = 0;
    sinceLatestOnset = kCandidateCalls;
    namedPeriod = 0.0f;
    namedRepeats = otherRepeats = 0;
    heldClass = otherClass = -1;
    lastWithheld = 0.0f;
    withheldRepeats = 0;
}

// Keeps the recent spectra and notices a note struck over sounding ones.
void PitchTracker::Impl::followOnsets()
{
    sinceOnset = std::min<std::size_t>(sinceOnset + 1, kSteadyCalls);
    sinceLatestOnset = std::min(sinceLatestOnset + 1, kCandidateCalls);
    if (sinceOnset >= kCandidateCalls)
        candidatePending = false;
    if (historyCount > 0) {
        // The older analyses kept: all but the kRecentKept newest.
        const std::size_t older = historyCount > kRecentKept ? historyCount - kRecentKept : historyCount;
        std::size_t olderSlots[kHistory];
        for (std::size_t i = 0; i < older; ++i)
            olderSlots[i] = ((historyNext + kHistory - historyCount + i) % kHistory) * bins;
        // The most each bin of `ring` had in the older analyses, into `out`.
        auto olderMost = [&](const std::vector<float> &ring, std::vector<float> &out) {
            for (std::size_t k = 0; k < bins; ++k) {
                float high = 0.0f;
                for (std::size_t i = 0; i < older; ++i)
                    high = std::max(high, ring[olderSlots[i] + k]);
                out[k] = high;
            }
        };
        // The power of `now` in all bins, in those that rose kOnsetRatio times over the most
        // they had in the older analyses of `ring` (kept in olderHigh), and in those of them
        // that rose clear of their neighbours.
        struct Risen {
            double all = 0.0, added = 0.0, clear = 0.0;
        };
        auto risen = [&](const float *now, const std::vector<float> &ring) {
            olderMost(ring, olderHigh);
            Risen r;
            for (std::size_t k = 0; k < bins; ++k) {
                const float high = olderHigh[k];
                r.all += now[k];
                if (k >= struckBin && now[k] > kOnsetRatio * high) {
                    r.added += now[k] - high;
                    const float beside =
                        std::max(k > 0 ? olderHigh[k - 1] : 0.0f, k + 1 < bins ? olderHigh[k + 1] : 0.0f);
                    if (now[k] > kOnsetBesideRatio * beside)
                        r.clear += now[k] - high;
                }
            }
            return r;
        };
        Risen rose = risen(power.data(), plainHistory);
        if (rose.all > 0.0 && rose.added < kOnsetShare * rose.all) {
            const Risen inTapered = risen(tapered.data(), history);
            if (inTapered.all > 0.0 && inTapered.added >= kTaperedOnsetShare * inTapered.all &&
                (peakedShare(olderHigh) >= kOnsetPeakedOld || flatness(olderHigh) < kStringsFlatness))
                rose = inTapered;
        }
        // What sounded before, into the candidate (free while none is pending): the loudest
        // each tapered bin was in the older analyses kept (partials of strings a fourth
        // apart beat against each other), and the share of it in peaks; taken once.
        float olderPeaked = -1.0f;
        auto keepOlder = [&] {
            if (olderPeaked >= 0.0f)
                return;
            olderMost(history, candidate);
            olderPeaked = peakedShare(candidate);
        };
        const double share = rose.all > 0.0 ? rose.added / rose.all : 0.0;
        const bool swelling = share >= kOnsetGrowingShare && lastRisenShare >= kOnsetGrowingShare &&
                              share >= kOnsetGrowth * lastRisenShare;
        lastRisenShare = share;
        const bool stoodClear = rose.clear >= kOnsetClearShare * rose.all;
        bool struck = !inOnset && share >= kOnsetShare;
        if (struck && !candidatePending && !swelling && !stoodClear) {
            keepOlder();
            struck = olderPeaked >= kOnsetPeakedOld;
        }
        if (struck) {
            inOnset = true;
            onsetPeak = share;
            if (sinceLatestOnset >= kCandidateCalls) {
                latestOnsetLevel = lastLevel;  // a second burst keeps the level before the first
                sinceLatestOnset = 0;
            }
            if (candidatePending) {
                // A second burst of the same attack; louder, the candidate waits for it.
                if (struckSince(lastLevel, onsetLevel))
                    sinceOnset = 0;
            } else {
                if (sinceOnset >= kSteadyCalls)
                    loneLowClass = -1;  // a new string struck
                candidatePending = tuning.followRinging && sinceOnset >= kSteadyCalls;
                sinceOnset = 0;
                if (candidatePending) {
                    onsetLevel = lastLevel;
                    onsetPeriod = namedPeriod;
                    onsetNamedClass = lastNamedClass;
                    onsetStoodClear = stoodClear;
                    candidateClass = -1;
                    candidateRepeats = 0;
                    candidateMissed = false;
                    keepOlder();
                    candidatePeaked = olderPeaked;
                }
            }
        } else if (inOnset) {
            onsetPeak = std::max(onsetPeak, share);
            if (share < std::max(kOnsetEnd * kOnsetShare, kOnsetPeakEnd * onsetPeak))
                inOnset = false;
        }
    }
    std::copy_n(tapered.data(), bins, history.data() + historyNext * bins);
    std::copy_n(power.data(), bins, plainHistory.data() + historyNext * bins);
    historyNext = (historyNext + 1) % kHistory;
    historyCount = std::min(historyCount + 1, kHistory);
}

// The period of the power added to `old` since (0 when it names nothing); with oldStays,
// only while the old sound still holds kOldShareMin of the window.
float PitchTracker::Impl::freshPeriod(const std::vector<float> &old, std::size_t lags, float *top, bool oldStays)
{
    double all = 0.0, added = 0.0, kept = 0.0;
    for (std::size_t k = 0; k < bins; ++k) {
        const float f = k < struckBin ? 0.0f : std::max(0.0f, tapered[k] - kFreshMargin * old[k]);
        fresh[k] = f;
        all += tapered[k];
        added += f;
        kept += std::min(tapered[k], old[k]);
    }
    if ((oldStays && !(kept >= kOldShareMin * all)) || !(added >= kFreshShareMin * all))
        return 0.0f;
    fftwf_complex *s = spectrum.get();
    for (std::size_t k = 0; k <= fftSize / 2; ++k) {
        s[k][0] = k < bins ? fresh[k] : 0.0f;
        s[k][1] = 0.0f;
    }
    fftwf_execute(inverse);
    const float *t = time.get();
    const float zero = t[0];
    if (!(zero > 0.0f))
        return 0.0f;
    // Autocorrelation over its value at lag 0, undoing the taper's own.
    for (std::size_t tau = 0; tau <= lags + 1; ++tau)
        freshCurve[tau] = t[tau] / zero / taperAcf[tau];
    return pickPeriod(freshCurve, lags, fresh.data(), true, top, -1, true);
}

bool PitchTracker::Impl::addedAboveRange() const
{
    const auto from = std::size_t(double(kNamedTopHz) * double(fftSize) / rate);
    if (from >= bins)
        return false;
    double all = 0.0, added = 0.0, above = 0.0;
    std::size_t loudest = from;
    for (std::size_t k = struckBin; k < bins; ++k) {
        all += tapered[k];
        added += fresh[k];
        if (k >= from) {
            above += fresh[k];
            if (fresh[k] > fresh[loudest])
                loudest = k;
        }
    }
    if (!(added >= kAboveRangeAdded * all) || !(above >= kAboveRangeShare * added))
        return false;
    double tone = 0.0;
    for (std::size_t k = loudest - std::min<std::size_t>(loudest, 3); k <= std::min(bins - 1, loudest + 3); ++k)
        tone += fresh[k];
    return tone >= kAboveRangeTone * above;
}

float PitchTracker::Impl::pickPeriod(const std::vector<float> &curve, std::size_t lags, const float *spectrumPower,
                                     bool settling, float *chosenTop, int held, bool added)
{
    *chosenTop = 0.0f;
    struct Peak {
        std::size_t lag;
        float value;
    };
    constexpr std::size_t kMaxPeaks = 128;
    Peak peaks[kMaxPeaks];
    std::size_t count = 0;

    std::size_t tau = 1;
    while (tau <= lags && curve[tau] > 0.0f)
        ++tau;

    bool positive = false;
    Peak current{0, 0.0f};
    for (; tau <= lags && count < kMaxPeaks; ++tau) {
        const float v = curve[tau];
        if (v > 0.0f) {
            if (!positive || v > current.value)
                current = {tau, v};
            positive = true;
        } else if (positive) {
            if (current.lag >= minLag)
                peaks[count++] = current;
            positive = false;
        }
    }
    // A lobe cut off by the end of the range still counts when its top lies inside it.
    if (positive && count < kMaxPeaks && current.lag >= minLag && current.lag < lags)
        peaks[count++] = current;
    if (count == 0)
        return 0.0f;

    // Key maxima past the longest nameable period (mains hum) are set aside: they only
    // veto a weaker pick below.
    float beyond = 0.0f;
    std::size_t beyondLag = 0;
    while (count > 0 && peaks[count - 1].lag > namedLag) {
        --count;
        if (peaks[count].value > beyond) {
            beyond = peaks[count].value;
            beyondLag = peaks[count].lag;
        }
    }
    if (count == 0)
        return 0.0f;

    // The first key maximum from lag `from` on reaching peakRatio of the highest of them
    // (*highestOf), or peaks + count.
    auto firstNearHighest = [&](std::size_t from, float *highestOf) {
        float most = 0.0f;
        for (std::size_t i = 0; i < count; ++i)
            if (peaks[i].lag >= from)
                most = std::max(most, peaks[i].value);
        *highestOf = most;
        const float cutoff = std::min(tuning.peakRatio, 1.0f) * most;
        return std::find_if(peaks, peaks + count, [&](const Peak &p) { return p.lag >= from && p.value >= cutoff; });
    };
    float highest = 0.0f;
    const Peak *chosen = firstNearHighest(0, &highest);
    float top = 0.0f;
    float period = refinePeak(curve, chosen->lag, &top);

    // With no clear single period during an attack, the common period of several sounds
    // wins the NSDF: strings left ringing under the new note, or the subharmonic some
    // attacks start with. The new note is the key maximum at a whole fraction of that
    // period whose harmonics carry most of the period's harmonic series; the shortest
    // such lag wins. A settled note is held to stricter terms (kSettledOwnShare): the
    // same test would take a strong third harmonic for the pitch when a small
    // microphone has cut the fundamental. (The added power read over ringing strings
    // takes the attack's terms.) The added power is weighed even when one period explains
    // it clearly, under settled terms (kAddedOwnShare) and for a third or less: a note
    // struck at a harmonic of a string left ringing shares that string's period, and the
    // ringing string's partials swell and fade (an overdriven one most), leaving some of
    // its series in the power added.
    const float clarityNeeded =
        !added && cleared ? tuning.clarityThreshold + kClearedClarity * std::max(0.0f, kClearedKept - clearedKept)
                          : tuning.clarityThreshold;
    const bool clearAdded = added && highest >= kMixedClarity;
    // Takes the first key maximum before the chosen one that reaches `floor` at a whole
    // fraction k of the period for which accept(k, its clarity) holds, or the one at the
    // smallest whole fraction of the period dividing k that passes too and has harmonics of
    // its own (see kFractionOwnSeries); returns that fraction, 0 when none was taken.
    auto takeFraction = [&](float floor, auto accept) {
        // The whole fraction of the period at key maximum p (0 when none, or when p falls
        // short of `floor`), its refined lag in *lag and its clarity in *t.
        auto fractionAt = [&](const Peak *p, float *lag, float *t) {
            if (p->value < floor)
                return std::size_t(0);
            *lag = refinePeak(curve, p->lag, t);
            return wholeMultiple(period, *lag);
        };
        for (const Peak *p = peaks; p < chosen; ++p) {
            float shorter = 0.0f, t = 0.0f;
            std::size_t k = fractionAt(p, &shorter, &t);
            if (k == 0 || !accept(k, t))
                continue;
            for (std::size_t j = 2; j < k; ++j) {
                if (k % j != 0)
                    continue;
                float lag = 0.0f, tj = 0.0f;
                const Peak *q = p + 1;
                while (q < chosen && fractionAt(q, &lag, &tj) != j)
                    ++q;
                if (q == chosen || !accept(j, tj))
                    continue;
                const std::size_t step = k / j;
                float all = 0.0f;
                const float own = seriesPower(spectrumPower, lag, [step](std::size_t h) { return h % step != 0; }, &all);
                if (own >= kFractionOwnSeries * all) {
                    shorter = lag;
                    t = tj;
                    k = j;
                    break;
                }
            }
            period = shorter;
            top = t;
            return k;
        }
        return std::size_t(0);
    };
    std::size_t taken = 0;
    const float longerTop = top;
    const bool namedInAttack =
        settling && !added && clearAttackClass >= 0 && classOf(float(rate) / period) == clearAttackClass;
    if ((highest < kMixedClarity && !namedInAttack) || clearAdded) {
        const bool settled = !settling || clearAdded;
        const float ownShare = clearAdded ? kAddedOwnShare : settled ? kSettledOwnShare : kOwnHarmonicsShare;
        taken = takeFraction(settled ? kSettledFractionFloor : kAttackFractionFloor, [&](std::size_t k, float t) {
            if ((clearAdded && k < kAddedFractionMin) || (settled && t < clarityNeeded))
                return false;
            float all = 0.0f;
            return harmonicPower(spectrumPower, period, k, &all) >= ownShare * all;
        });
        // An attack over its octave below: the note names the pitch class the clear
        // longer period names (see kOctaveQuietCalls).
        if (taken == 2 && !settled && top < clarityNeeded && longerTop >= clarityNeeded &&
            sinceNamed >= kOctaveQuietCalls)
            top = longerTop;
    }

    // A low tone sounding under a note (a guitar body's thump at the attack, the tone a
    // twelfth below some nylon strings' high notes) shares a period with the note at a
    // whole multiple of the note's, and the NSDF may read that period clearly. A
    // string's series goes on above any of its harmonics; the low tone's does not:
    // where the period's harmonics above the fraction hold next to nothing but the
    // fraction's own, the fraction is the pick, also below a fraction already taken
    // (the NSDF read first the common period of two low tones: a thump an octave under
    // the twelfth below). Only as a string is struck, and where the period does not
    // read perfectly periodic (the tone below, off the note's series and dying away,
    // blurs it): a room's echoes can put a ringing note's upper harmonics in a notch as
    // well, and a steady tone with a strong third harmonic is that tone. In the power
    // added since an onset, the low tone may be a partial of a string left ringing,
    // swelling as an overdriven string's do after the strike: weighed as long as the
    // onset is followed, unless the period names the note named before the onset (its
    // own partials then swell, and the period is that note's).
    const bool struckNow = sinceStruck < kLoneLowCalls;
    const bool loneLowWeighed =
        added ? !(onsetPeriod > 0.0f && classOf(float(rate) / period) == classOf(float(rate) / onsetPeriod))
              : (top < kLoneLowClarity && struckNow) || loneLowClass >= 0;
    if (loneLowWeighed) {
        const float lowPeriod = period;
        const float lowTop = top;
        const std::size_t lone = takeFraction(kAttackFractionFloor, [&](std::size_t k, float) {
            if (k < kLoneLowFractionMin || float(2 * k) * float(rate) / period > float(kHarmonicsTopHz))
                return false;
            float all = 0.0f;
            const float shared = harmonicPower(spectrumPower, period, k, &all);
            const float above =
                seriesPower(spectrumPower, period, [k](std::size_t h) { return h > k && h % k != 0; }, &all);
            return shared >= kLoneLowFractionShare * all && above < kLoneLowAbove * all;
        });
        if (lone > 0 && !added) {
            const int loneClass = classOf(float(rate) / period);
            if (struckNow) {
                loneLowTaken = loneClass;
            } else if (loneClass != loneLowClass) {
                period = lowPeriod;
                top = lowTop;
            }
            if (period != lowPeriod && top < clarityNeeded)
                top = std::max(top, harmonicShare(period));
        }
    }

    // A pick at a whole fraction of the held note (see kHeldAfter) while that note sounds.
    if (held >= 0 && classOf(float(rate) / period) != held) {
        const Peak *best = nullptr;
        std::size_t bestK = 0;
        for (const Peak *p = peaks; p < peaks + count; ++p) {
            const std::size_t k = wholeMultiple(float(p->lag), period, kHeldTolerance);
            if (k != 0 && k <= kHeldHarmonicMax && classOf(float(rate) / float(p->lag)) == held &&
                (!best || p->value > best->value)) {
                best = p;
                bestK = k;
            }
        }
        if (best && best->value >= kHeldPeakRatio * highest) {
            float t = 0.0f;
            const float longer = refinePeak(curve, best->lag, &t);
            float all = 0.0f;
            const float shared = harmonicPower(spectrumPower, longer, bestK, &all);
            if (t >= tuning.clarityThreshold && all > 0.0f && all - shared >= kHeldOwnShare * all) {
                period = longer;
                top = t;
            }
        }
    }

    // No fretted note sounds above kFrettedTopHz. A shorter period there is one harmonic
    // standing out of a lower note (a distorted attack, a cabinet's resonance) when a key
    // maximum of fretted notes lies at a whole multiple of it and that note's harmonics
    // below the pick carry kLowerNoteShare of its series: the lower note is named. Failing
    // that, an attack with more power below the pick than in the pick's own series is
    // not named until it settles.
    if (float(rate) / period > kFrettedTopHz) {
        float frettedHighest = 0.0f;
        const Peak *lower = firstNearHighest(std::size_t(std::ceil(rate / kFrettedTopHz)), &frettedHighest);
        float t = 0.0f;
        const float longer = lower != peaks + count ? refinePeak(curve, lower->lag, &t) : 0.0f;
        // The share of the lower note's series that lies below the pick.
        auto belowPickShare = [&] {
            const float pickHarmonic = 0.97f * longer / period;
            float all = 0.0f;
            const float below =
                seriesPower(spectrumPower, longer, [&](std::size_t h) { return float(h) < pickHarmonic; }, &all);
            return all > 0.0f ? below / all : 0.0f;
        };
        if (longer > 0.0f && t >= tuning.clarityThreshold && wholeMultiple(longer, period) != 0 &&
            belowPickShare() >= kLowerNoteShare) {
            period = longer;
            top = t;
        } else if (settling) {
            float series = 0.0f;
            harmonicPower(spectrumPower, period, 1, &series);
            float below = 0.0f;
            const auto last = std::size_t(0.9f * float(fftSize) / period);
            for (auto i = std::size_t(kBelowFrom * float(fftSize) / period); i < last; ++i)
                below += spectrumPower[i];
            if (below > series)
                return 0.0f;
        }
        // A window's pick left past the highest nameable frequency would name nothing (a
        // nearly pure overtone there over its octave below): the next key maximum near
        // the highest of those after it is the pick. (Power added past the range is no
        // note struck.)
        if (!added && float(rate) / period > kNamedTopHz) {
            float nextHighest = 0.0f;
            const Peak *next = firstNearHighest(std::size_t(std::lround(period)) + 1, &nextHighest);
            if (next == peaks + count)
                return 0.0f;
            period = refinePeak(curve, next->lag, &top);
        }
    }

    if (beyondLag > 0 && beyond >= kBeyondRangeClarity && top < kBeyondRangeVeto * beyond) {
        const float ratio = float(beyondLag) / period;
        if (std::fabs(ratio - std::round(ratio)) > 0.1f)
            return 0.0f;
    }
    if (top < clarityNeeded) {
        if (!added && cleared && top >= tuning.clarityThreshold) {
            withheldPeriod = period;
            withheldTop = top;
        }
        return 0.0f;
    }
    *chosenTop = top;
    return period;
}

float PitchTracker::Impl::harmonicShare(float period) const
{
    // A partial's main lobe reaches fftSize / spectrumLength bins either side of it.
    float series = 0.0f;
    const float lowest = seriesPower(power.data(), period, [](std::size_t h) { return h <= 2; }, &series,
                                     fftSize / std::max<std::size_t>(1, spectrumLength));
    double all = 0.0;
    for (auto k = std::size_t(kLoneToneFrom * float(fftSize) / period); k <= topBin; ++k)
        all += power[k];
    if (!(all > 0.0) || lowest < kLoneToneLowest * series)
        return 0.0f;
    return float(series / all);
}

// Parabolic interpolation of the NSDF around a key maximum: its lag and, in *top, height.
float PitchTracker::Impl::refinePeak(const std::vector<float> &curve, std::size_t l, float *top)
{
    const float a = curve[l - 1], b = curve[l], c = curve[l + 1];
    const float denom = a - 2.0f * b + c;
    float shift = 0.0f;
    *top = b;
    if (denom < 0.0f) {
        shift = std::clamp(0.5f * (a - c) / denom, -0.5f, 0.5f);
        *top = b - 0.25f * (a - c) * shift;
    }
    return float(l) + shift;
}

// Share of the window's power at the harmonics of rate / period that `old` already had,
// leaving out every skipEvery-th harmonic when it is not 0.
float PitchTracker::Impl::oldShare(const std::vector<float> &old, float period, float *ofOld, std::size_t skipEvery) const
{
    float kept = 0.0f, total = 0.0f, inOld = 0.0f;
    forEachHarmonicLobe(period, [&](std::size_t h, std::size_t from, std::size_t to) {
        if (skipEvery > 0 && h % skipEvery == 0)
            return;
        for (std::size_t i = from; i <= to; ++i) {
            total += tapered[i];
            kept += std::min(tapered[i], old[i]);
            inOld += old[i];
        }
    });
    if (ofOld) {
        float all = 0.0f;
        for (std::size_t k = 0; k < bins; ++k)
            all += old[k];
        *ofOld = all > 0.0f ? inOld / all : 0.0f;
    }
    return total > 0.0f ? kept / total : 0.0f;
}

double PitchTracker::Impl::flatness(const std::vector<float> &powers) const
{
    double logs = 0.0, sum = 0.0;
    for (std::size_t k = struckBin; k < bins; ++k) {
        logs += std::log(double(powers[k]) + 1e-30);
        sum += powers[k];
    }
    const double n = double(bins - struckBin);
    return sum > 0.0 ? std::exp(logs / n) / (sum / n) : 1.0;
}

// Share of a tapered power spectrum's power in the main lobes of peaks standing kPeakAbove
// over the mean of the bins around them: strings ring as such peaks, noise spreads.
float PitchTracker::Impl::peakedShare(const std::vector<float> &powers) const
{
    const std::size_t lobe = 3 * fftSize / (2 * window);  // within the taper's main lobe
    const std::size_t around = 8 * fftSize / window;
    double all = 0.0, peaked = 0.0;
    for (std::size_t k = 0; k < bins; ++k)
        all += powers[k];
    for (std::size_t k = around; k + around < bins; ++k) {
        const float top = powers[k];
        bool highest = true;
        for (std::size_t j = k - lobe; j <= k + lobe && highest; ++j)
            highest = j == k || powers[j] < top || (powers[j] == top && j > k);
        if (!highest)
            continue;
        double near = 0.0, inLobe = 0.0;
        for (std::size_t j = k - around; j <= k + around; ++j)
            near += powers[j];
        for (std::size_t j = k - lobe; j <= k + lobe; ++j)
            inLobe += powers[j];
        if (double(top) >= kPeakAbove * (near - inLobe) / double(2 * (around - lobe)))
            peaked += inLobe;
    }
    return all > 0.0 ? float(peaked / all) : 0.0f;
}

PitchTracker::PitchTracker(double sampleRate, std::size_t windowSize)
    : PitchTracker(sampleRate, windowSize, Tuning{})
{
}

PitchTracker::PitchTracker(double sampleRate, std::size_t windowSize, const Tuning &tuning)
    : d(std::make_unique<Impl>(sampleRate, windowSize, tuning))
{
}

PitchTracker::~PitchTracker() = default;

PitchReading PitchTracker::analyze(std::span<const float> samples)
{
    return d->analyze(samples);
}

void PitchTracker::reset()
{
    d->reset();
}

double PitchTracker::sampleRate() const { return d->rate; }
std::size_t PitchTracker::windowSize() const { return d->window; }
float PitchTracker::lastClarity() const { return d->lastClarity; }

} // namespace tonewise::audio
