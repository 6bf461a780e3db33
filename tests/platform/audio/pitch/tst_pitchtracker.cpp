#include "PitchTracker.h"

#include <QList>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

using tonewise::audio::PitchReading;
using tonewise::audio::PitchTracker;

namespace {

constexpr double kRate = 48000.0;
constexpr std::size_t kWindow = 4096;

// Sum of harmonics of f0; amplitudes[h] is the level of harmonic h + 1.
std::vector<float> tone(double f0, const QList<double> &amplitudes, std::size_t length = kWindow,
                        double phase = 0.3)
{
    std::vector<float> out(length);
    for (std::size_t i = 0; i < length; ++i) {
        double v = 0.0;
        for (qsizetype h = 0; h < amplitudes.size(); ++h)
            v += amplitudes[h] * std::sin(2.0 * std::numbers::pi * f0 * double(h + 1) * double(i) / kRate + phase * double(h + 1));
        out[i] = float(v);
    }
    return out;
}

double rms(const std::vector<float> &x)
{
    double mean = 0.0, sum = 0.0;
    for (float v : x)
        mean += v;
    mean /= double(x.size());
    for (float v : x)
        sum += (v - mean) * (v - mean);
    return std::sqrt(sum / double(x.size()));
}

double cents(double f, double reference) { return 1200.0 * std::log2(f / reference); }

double midiHz(int key) { return 440.0 * std::pow(2.0, (key - 69) / 12.0); }

long nearestKey(double hz) { return std::lround(69.0 + 12.0 * std::log2(hz / 440.0)); }

// Semitones between f and the nearest octave of reference: a note named an octave or two
// off still names its pitch class.
double semitonesOffOctaves(double f, double reference)
{
    const double semitones = cents(f, reference) / 100.0;
    return std::fabs(semitones - 12.0 * std::round(semitones / 12.0));
}

// Adds a note of harmonics 1..count of f from `onset` on, faded in over 5 ms: harmonic h
// has amplitude(h, t) at t seconds after the onset.
template <typename Amplitude>
void addHarmonics(std::vector<float> &x, std::size_t onset, double f, int count, Amplitude amplitude)
{
    for (std::size_t i = onset; i < x.size(); ++i) {
        const double t = double(i - onset) / kRate;
        double v = 0.0;
        for (int h = 1; h <= count; ++h)
            v += amplitude(h, t) * std::min(1.0, t / 0.005) * std::sin(2.0 * std::numbers::pi * f * h * t + 0.4 * (h - 1));
        x[i] = float(double(x[i]) + v);
    }
}

// The envelope of a nearly pure tone for addHarmonics: a fundamental of 0.3 over a
// faint second harmonic, dying away at `decay` per second.
auto nearlyPure(double decay)
{
    return [decay](int h, double t) { return (h == 1 ? 0.3 : 0.015) * std::exp(-decay * t); };
}

// The envelope of a plucked string for addHarmonics: harmonic h starting at level / h,
// the higher ones dying faster.
auto plucked(double level)
{
    return [level](int h, double t) { return level / h * std::exp(-0.5 * (1.0 + 0.3 * h) * t); };
}

// Adds a plucked note begun `age` seconds before the end of x: `partials` harmonics
// falling as 1/h, the higher ones dying faster (the fundamental at `firstDecay` per
// second instead, when that is given).
void addPluck(std::vector<float> &x, double f, double level, double age, double decay, int partials = 8,
              double firstDecay = 0.0)
{
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double t = age - double(x.size() - i) / kRate;
        if (t < 0.0)
            continue;
        double v = 0.0;
        for (int h = 1; h <= partials; ++h) {
            const double rate = h == 1 && firstDecay > 0.0 ? firstDecay : decay * (1.0 + 0.3 * h);
            v += std::sin(2.0 * std::numbers::pi * f * h * t + 0.3 * h) / h * std::exp(-t * rate);
        }
        x[i] += float(level * v);
    }
}

// A string of f, t seconds after it is struck, before any amplifier: six harmonics
// falling as 1/h, rising over `rise` seconds, dying away at 0.4 per second.
double stringSample(double f, double t, double rise)
{
    double v = 0.0;
    for (int h = 1; h <= 6; ++h)
        v += std::sin(2.0 * std::numbers::pi * f * h * t + 0.3 * h) / h;
    return std::exp(-0.4 * t) * std::min(1.0, t / rise) * v;
}

// Adds an overdriven note of `key` from `onset` on: the string through a hard clipping
// curve of its own.
void addOverdriven(std::vector<float> &x, std::size_t onset, int key, double level, double rise)
{
    const double f = midiHz(key);
    for (std::size_t i = onset; i < x.size(); ++i)
        x[i] += float(level * std::tanh(4.0 * stringSample(f, double(i - onset) / kRate, rise)));
}

// Three strings struck a second apart from kWindow on, the last at kLastStrike.
constexpr std::size_t kLastStrike = kWindow + 2 * std::size_t(kRate);
constexpr std::size_t kStrikes[] = {kWindow, kWindow + std::size_t(kRate), kLastStrike};

// Three overdriven strings struck at kStrikes, at `levels`, the last rising over `attack`
// seconds and sounding for `after` samples, the others over 3 ms.
std::vector<float> overdrivenStrikes(const QList<int> &keys, const QList<double> &levels, double attack,
                                     std::size_t after)
{
    std::vector<float> x(kLastStrike + after, 0.0f);
    for (std::size_t s = 0; s < 3; ++s)
        addOverdriven(x, kStrikes[s], keys[qsizetype(s)], levels[qsizetype(s)], s == 2 ? attack : 0.003);
    return x;
}

// Three strings struck at kStrikes, each at 0.3, all through one amplifier: their sum
// through a clipping curve driven `drive` times, which mixes them (each string's
// partials with the others').
std::vector<float> stringsThroughOneAmp(const QList<int> &keys, double drive, std::size_t after)
{
    std::vector<float> x(kLastStrike + after, 0.0f);
    for (std::size_t i = kWindow; i < x.size(); ++i) {
        double sum = 0.0;
        for (std::size_t s = 0; s < 3 && kStrikes[s] <= i; ++s)
            sum += 0.3 * stringSample(midiHz(keys[qsizetype(s)]), double(i - kStrikes[s]) / kRate, 0.003);
        x[i] = float(0.3 * std::tanh(drive * sum));
    }
    return x;
}

// Adds a plucked note of f from `onset` on that sounds `glide` cents sharp as it is struck
// and settles over about 150 ms, as a plucked string does: six harmonics falling as 1/h,
// dying away at 1.5 per second.
void addSharpAttackPluck(std::vector<float> &x, std::size_t onset, double f, double glide)
{
    double phase = 0.0;
    for (std::size_t i = onset; i < x.size(); ++i) {
        const double t = double(i - onset) / kRate;
        double v = 0.0;
        for (int h = 1; h <= 6; ++h)
            v += std::sin(h * phase + 0.3 * h) / h;
        x[i] += float(0.3 * std::min(1.0, t / 0.003) * std::exp(-1.5 * t) * v);
        phase += 2.0 * std::numbers::pi * f * std::pow(2.0, glide * std::exp(-t / 0.15) / 1200.0) / kRate;
    }
}

// Pink noise (Paul Kellet's filter on Gaussian white noise from `rng`), or the white
// noise itself when `pink` is false; unscaled.
std::vector<float> broadbandNoise(std::size_t length, bool pink, std::mt19937 &rng)
{
    std::normal_distribution<double> gauss(0.0, 1.0);
    std::vector<float> out(length);
    double b0 = 0, b1 = 0, b2 = 0, b3 = 0, b4 = 0, b5 = 0, b6 = 0;
    for (float &v : out) {
        const double w = gauss(rng);
        if (!pink) {
            v = float(w);
            continue;
        }
        b0 = 0.99886 * b0 + w * 0.0555179;
        b1 = 0.99332 * b1 + w * 0.0750759;
        b2 = 0.96900 * b2 + w * 0.1538520;
        b3 = 0.86650 * b3 + w * 0.3104856;
        b4 = 0.55000 * b4 + w * 0.5329522;
        b5 = -0.7616 * b5 - w * 0.0168980;
        v = float(b0 + b1 + b2 + b3 + b4 + b5 + b6 + w * 0.5362);
        b6 = w * 0.115926;
    }
    return out;
}

// Adds a tone of f from `onset` on, with its second harmonic at 0.3 of it, faded in over
// 5 ms and dying away over `decay` seconds, its pitch wavering by 1 % 20 times a second.
void addWaveringTone(std::vector<float> &x, std::size_t onset, double f, double level, double decay)
{
    double phase = 0.0;
    for (std::size_t i = onset; i < x.size(); ++i) {
        const double t = double(i - onset) / kRate;
        phase += 2.0 * std::numbers::pi * f * (1.0 + 0.01 * std::sin(2.0 * std::numbers::pi * 20.0 * t)) / kRate;
        const double envelope = level * std::exp(-t / decay) * std::min(1.0, t / 0.005);
        x[i] += float(envelope * (std::sin(phase) + 0.3 * std::sin(2.0 * phase + 1.0)));
    }
}

// Adds `noise` (as long as x) `snr` dB below the first 100 ms of the note that x holds
// from `onset` on.
void addBelowNote(std::vector<float> &x, std::size_t onset, const std::vector<float> &noise, double snr)
{
    const std::vector<float> start(x.begin() + std::ptrdiff_t(onset), x.begin() + std::ptrdiff_t(onset + 4800));
    const double scale = rms(start) * std::pow(10.0, -snr / 20.0) / rms(noise);
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] += float(noise[i] * scale);
}

// Adds a pick's noise from `onset` on: Gaussian (seeded with `seed`) of `level`, dying
// away at `decay` per second.
void addPickNoise(std::vector<float> &x, std::size_t onset, double level, double decay, unsigned seed)
{
    std::mt19937 rng(seed);
    std::normal_distribution<double> gauss(0.0, 1.0);
    for (std::size_t i = onset; i < x.size(); ++i)
        x[i] += float(level * gauss(rng) * std::exp(-decay * double(i - onset) / kRate));
}

// Adds pink noise (seeded with `seed`) `snr` dB below the note x holds from `onset` on.
void addPinkNoiseBelow(std::vector<float> &x, std::size_t onset, double snr, unsigned seed)
{
    std::mt19937 rng(seed);
    addBelowNote(x, onset, broadbandNoise(x.size(), true, rng), snr);
}

// Adds a rumble (wind on a microphone, traffic) `snr` dB below the note x holds from
// `onset` on: white noise (seeded with `seed`) through two one-pole low-passes at 10 Hz.
void addRumbleBelow(std::vector<float> &x, std::size_t onset, double snr, unsigned seed)
{
    std::mt19937 rng(seed);
    std::vector<float> noise = broadbandNoise(x.size(), false, rng);
    const double a = std::exp(-2.0 * std::numbers::pi * 10.0 / kRate);
    double once = 0.0, twice = 0.0;
    for (float &v : noise) {
        once = a * once + (1.0 - a) * v;
        twice = a * twice + (1.0 - a) * once;
        v = float(twice);
    }
    addBelowNote(x, onset, noise, snr);
}

} // namespace

class TestPitchTracker : public QObject {
    Q_OBJECT

    PitchTracker tracker{kRate, kWindow};

    PitchReading analyze(const std::vector<float> &x) { return tracker.analyze(x.data(), x.size()); }

    // Analyses x a hop of 512 apart through the first 250 ms after `onset`: each from the
    // `judgedFrom`-th on names nothing or `frequency` within `semitones`, up to octaves;
    // *named counts those names and *first, when given, gets the number of the first
    // analysis that names one.
    void checkAttackNames(const std::vector<float> &x, std::size_t onset, double frequency, double semitones,
                          int *named, std::size_t *first = nullptr, std::size_t judgedFrom = 1)
    {
        for (std::size_t end = onset + 512; end <= onset + std::size_t(0.25 * kRate); end += 512) {
            const PitchReading r = tracker.analyze(x.data() + end - kWindow, kWindow);
            if (r.frequency <= 0.0f || end < onset + 512 * judgedFrom)
                continue;
            if (first && *named == 0)
                *first = (end - onset) / 512;
            ++*named;
            QVERIFY2(semitonesOffOctaves(r.frequency, frequency) < semitones,
                     qPrintable(QStringLiteral("%1 Hz at %2 ms").arg(r.frequency).arg(1000.0 * double(end - onset) / kRate)));
        }
    }

    // Streams x through the tracker at the tap's hop: the analyses from 100 ms after
    // `onset` on that name the pitch class of `frequency`, their count in *judged, and
    // (when given) those that name another in *wrong.
    int namedFromOnset(const std::vector<float> &x, std::size_t onset, double frequency, int *judged,
                       int *wrong = nullptr)
    {
        int right = 0;
        for (std::size_t end = kWindow; end <= x.size(); end += 512) {
            const PitchReading r = tracker.analyze(x.data() + end - kWindow, kWindow);
            if (end < onset + std::size_t(0.1 * kRate))
                continue;
            ++*judged;
            if (r.frequency <= 0.0f)
                continue;
            if (semitonesOffOctaves(r.frequency, frequency) < 0.5)
                ++right;
            else if (wrong)
                ++*wrong;
        }
        return right;
    }

    // Streams x, where the last of `keys` is struck at `newest` over the others left
    // ringing, through the tracker at the tap's hop: from `judgedFrom` on, no analysis
    // names one of the older notes; *right counts those that name the newest, *judged
    // all of them.
    void newestNamedOverOlder(const std::vector<float> &x, const QList<int> &keys, std::size_t newest,
                              std::size_t judgedFrom, int *right, int *judged)
    {
        for (std::size_t end = kWindow; end <= x.size(); end += 512) {
            const PitchReading r = tracker.analyze(x.data() + end - kWindow, kWindow);
            if (end < judgedFrom)
                continue;
            ++*judged;
            if (r.frequency <= 0.0f)
                continue;
            const long named = nearestKey(r.frequency);
            QVERIFY2(std::none_of(keys.begin(), keys.end() - 1, [&](int k) { return (k - named) % 12 == 0; }),
                     qPrintable(QStringLiteral("an older note named, %1 Hz at %2 ms")
                                    .arg(r.frequency).arg(1000.0 * double(end - newest) / kRate)));
            *right += (named - keys.back()) % 12 == 0;
        }
    }

    // Streams three overdriven strings struck a second apart (see overdrivenStrikes) through
    // the tracker as newestNamedOverOlder does, judging from `judgedAfter` seconds after
    // the last strike to half a second after it.
    void newestNamedOverOverdriven(const QList<int> &keys, const QList<double> &levels, double attack,
                                   double judgedAfter, int *right, int *judged)
    {
        const auto x = overdrivenStrikes(keys, levels, attack, std::size_t(kRate / 2));
        newestNamedOverOlder(x, keys, kLastStrike, kLastStrike + std::size_t(judgedAfter * kRate), right, judged);
    }

    // Streams x, where the last of `keys` is struck at `newest` over the others, through
    // the tracker at the tap's hop and counts the analyses after the strike that name an
    // older note and the newest.
    void countNamesAfterStrike(const std::vector<float> &x, const QList<int> &keys, std::size_t newest,
                               int *olderNamed, int *newerNamed)
    {
        for (std::size_t end = kWindow; end <= x.size(); end += 512) {
            const PitchReading r = tracker.analyze(x.data() + end - kWindow, kWindow);
            if (end <= newest || r.frequency <= 0.0f)
                continue;
            const long named = nearestKey(r.frequency);
            *olderNamed += std::any_of(keys.begin(), keys.end() - 1, [&](int k) { return (named - k) % 12 == 0; });
            *newerNamed += (named - keys.back()) % 12 == 0;
        }
    }

private slots:
    void init() { tracker.reset(); }

    void detectsTones_data()
    {
        QTest::addColumn<double>("frequency");
        QTest::addColumn<QList<double>>("harmonics");

        const QList<double> sine{0.3};
        const QList<double> plucked{0.2, 0.15, 0.1, 0.08, 0.05, 0.04, 0.03, 0.02};
        // Third harmonic far above the fundamental: picking its period names the fifth.
        const QList<double> strongThird{0.08, 0.06, 0.3, 0.04};
        // Second harmonic dominating a weak fundamental, as on a wound low string.
        const QList<double> weakFundamental{0.03, 0.25, 0.12, 0.08, 0.05};
        // A nearly pure tone just past the highest nameable frequency over its octave below
        // (a harmonic sounding over a high note): the note is named.
        const QList<double> overtonePastTop{0.01, 0.3};

        QTest::newRow("sine Eb2 77.78") << 77.78 << sine;
        QTest::newRow("sine E2 82.41") << 82.41 << sine;
        QTest::newRow("sine A2 110") << 110.0 << sine;
        QTest::newRow("sine G3 196") << 196.0 << sine;
        QTest::newRow("sine E4 329.6") << 329.63 << sine;
        QTest::newRow("sine E5 659.3") << 659.26 << sine;
        QTest::newRow("sine E6 1318.5") << 1318.51 << sine;
        QTest::newRow("sine 2400") << 2400.0 << sine;
        QTest::newRow("plucked Eb2 77.78") << 77.78 << plucked;
        QTest::newRow("plucked D3 146.8") << 146.83 << plucked;
        QTest::newRow("plucked B3 246.9") << 246.94 << plucked;
        QTest::newRow("plucked C#5 554.4") << 554.37 << plucked;
        QTest::newRow("plucked E6 1318.5") << 1318.51 << plucked;
        QTest::newRow("strong third E2") << 82.41 << strongThird;
        QTest::newRow("strong third A3") << 220.0 << strongThird;
        QTest::newRow("weak fundamental E2") << 82.41 << weakFundamental;
        QTest::newRow("weak fundamental Eb2") << 77.78 << weakFundamental;
        QTest::newRow("overtone past the top F#6 1451") << 1451.0 << overtonePastTop;
        QTest::newRow("overtone past the top 1445") << 1445.0 << overtonePastTop;
    }

    void detectsTones()
    {
        QFETCH(double, frequency);
        QFETCH(QList<double>, harmonics);

        const std::vector<float> x = tone(frequency, harmonics);
        const PitchReading r = analyze(x);

        QVERIFY2(r.frequency > 0.0f, "no pitch found");
        QVERIFY2(std::fabs(cents(r.frequency, frequency)) < 5.0, qPrintable(QString::number(r.frequency)));
        QCOMPARE_LT(std::fabs(r.amplitude - rms(x)), 1e-3 * rms(x));
        QVERIFY(tracker.lastClarity() > 0.9f);
    }

    void quietOrFlatWindowsHaveNoPitch_data()
    {
        QTest::addColumn<float>("value");
        QTest::addColumn<float>("expectedAmplitude");

        QTest::newRow("silence") << 0.0f << 0.0f;
        QTest::newRow("denormal") << std::numeric_limits<float>::denorm_min() * 7 << 0.0f;
        QTest::newRow("DC only") << 0.4f << 0.0f;
        QTest::newRow("full-scale DC") << -1.0f << 0.0f;
    }

    void quietOrFlatWindowsHaveNoPitch()
    {
        QFETCH(float, value);
        QFETCH(float, expectedAmplitude);

        const std::vector<float> x(kWindow, value);
        const PitchReading r = analyze(x);
        QCOMPARE(r.frequency, 0.0f);
        QCOMPARE_LT(std::fabs(r.amplitude - expectedAmplitude), 1e-6f);
    }

    void broadbandNoiseHasNoPitch_data()
    {
        QTest::addColumn<float>("level");
        QTest::addColumn<bool>("pink");
        QTest::newRow("white, quiet") << 0.005f << false;
        QTest::newRow("white, playing level") << 0.1f << false;
        QTest::newRow("white, loud") << 0.5f << false;
        // Most of its power in the lowest bins, where a few random ones stand out.
        QTest::newRow("pink, playing level") << 0.1f << true;
        QTest::newRow("pink, loud") << 0.5f << true;
    }

    void broadbandNoiseHasNoPitch()
    {
        QFETCH(float, level);
        QFETCH(bool, pink);

        std::mt19937 rng(1234);
        std::vector<float> x = broadbandNoise(kWindow * 16, pink, rng);
        const double scale = level / rms(x);
        for (float &v : x)
            v = float(v * scale);

        int named = 0;
        const std::size_t hop = 1024;
        const int windows = int((x.size() - kWindow) / hop) + 1;
        for (int w = 0; w < windows; ++w) {
            const PitchReading r = tracker.analyze(x.data() + std::size_t(w) * hop, kWindow);
            named += r.frequency > 0.0f;
            QCOMPARE_LT(std::fabs(r.amplitude - level), (pink ? 0.3f : 0.05f) * level);
        }
        QCOMPARE_LE(named, 1);
    }

    void nonFiniteSamplesGiveNoPitch_data()
    {
        QTest::addColumn<float>("bad");
        QTest::addColumn<int>("count");

        QTest::newRow("one NaN") << std::numeric_limits<float>::quiet_NaN() << 1;
        QTest::newRow("one +inf") << std::numeric_limits<float>::infinity() << 1;
        QTest::newRow("one -inf") << -std::numeric_limits<float>::infinity() << 1;
        QTest::newRow("all NaN") << std::numeric_limits<float>::quiet_NaN() << int(kWindow);
    }

    void nonFiniteSamplesGiveNoPitch()
    {
        QFETCH(float, bad);
        QFETCH(int, count);

        std::vector<float> x = tone(220.0, {0.2, 0.1});
        for (int i = 0; i < count; ++i)
            x[(kWindow / 2 + std::size_t(i)) % kWindow] = bad;
        const PitchReading r = analyze(x);
        QCOMPARE(r.frequency, 0.0f);
        QVERIFY(std::isfinite(r.amplitude));
        QCOMPARE_LE(r.amplitude, 0.2f);

        // A bad window must not poison the next one.
        const PitchReading next = analyze(tone(220.0, {0.2, 0.1}));
        QCOMPARE_LT(std::fabs(cents(next.frequency, 220.0)), 5.0);
    }

    void survivesOffsetAndClipping_data()
    {
        QTest::addColumn<double>("frequency");
        QTest::addColumn<double>("gain");
        QTest::addColumn<double>("offset");

        QTest::newRow("DC offset") << 110.0 << 0.2 << 0.5;
        QTest::newRow("hard clipped E2") << 82.41 << 8.0 << 0.0;
        QTest::newRow("hard clipped G4") << 392.0 << 8.0 << 0.0;
        QTest::newRow("clipped with offset") << 146.83 << 3.0 << 0.4;
    }

    void survivesOffsetAndClipping()
    {
        QFETCH(double, frequency);
        QFETCH(double, gain);
        QFETCH(double, offset);

        std::vector<float> x = tone(frequency, {1.0, 0.4, 0.2});
        for (float &v : x)
            v = std::clamp(float(gain * v + offset), -1.0f, 1.0f);
        const PitchReading r = analyze(x);
        QCOMPARE_LT(std::fabs(cents(r.frequency, frequency)), 5.0);
        QCOMPARE_LT(std::fabs(r.amplitude - rms(x)), 1e-3 * rms(x));
    }

    // Onset latency depends on naming a note that fills only the end of the window. With
    // two periods in view the NSDF peak leans sharp, so only the named note is checked.
    // A string plucked near its middle (nylon) starts with its third harmonic leading: a
    // window read whole then favours that harmonic's shorter period (the twelfth above).
    void findsNoteFillingEndOfWindow_data()
    {
        QTest::addColumn<double>("frequency");
        QTest::addColumn<int>("soundingFrames");
        QTest::addColumn<QList<double>>("harmonics");

        const QList<double> plain{0.2, 0.15, 0.1, 0.05};
        const QList<double> thirdLeads{0.2, 0.3, 0.6, 0.1, 0.1};
        QTest::newRow("E2 in last 1200") << 82.41 << 1200 << plain;
        QTest::newRow("A3 in last 800") << 220.0 << 800 << plain;
        QTest::newRow("E5 in last 500") << 659.26 << 500 << plain;
        QTest::newRow("A3, third harmonic leading, in last 1024") << 220.0 << 1024 << thirdLeads;
        QTest::newRow("A3, third harmonic leading, in last 1280") << 220.0 << 1280 << thirdLeads;
    }

    void findsNoteFillingEndOfWindow()
    {
        QFETCH(double, frequency);
        QFETCH(int, soundingFrames);
        QFETCH(QList<double>, harmonics);

        std::vector<float> x(kWindow, 0.0f);
        const std::vector<float> note = tone(frequency, harmonics, std::size_t(soundingFrames));
        std::copy(note.begin(), note.end(), x.end() - soundingFrames);
        const PitchReading r = analyze(x);
        QCOMPARE_LT(std::fabs(cents(r.frequency, frequency)), 30.0);
    }

    void analysesMostRecentWindow()
    {
        // Older samples hold another note: only the last window's worth may count.
        std::vector<float> x = tone(110.0, {0.3}, kWindow * 2);
        const std::vector<float> recent = tone(330.0, {0.3});
        std::copy(recent.begin(), recent.end(), x.begin() + kWindow);
        QCOMPARE_LT(std::fabs(cents(analyze(x).frequency, 330.0)), 5.0);

        // A short buffer is analysed as it is.
        const std::vector<float> shortTone = tone(440.0, {0.3}, kWindow / 2);
        QCOMPARE_LT(std::fabs(cents(analyze(shortTone).frequency, 440.0)), 5.0);
    }

    // Strings left ringing share a long common period with a new note; while the new
    // note's attack settles the NSDF peaks highest there, and a tracker that takes it
    // names a subharmonic of the new note (or the ringing notes' root).
    void namesNewestOfRingingNotes_data()
    {
        QTest::addColumn<QList<int>>("ringing");  // MIDI keys, struck 3, 2 and 1 s before the new one
        QTest::addColumn<int>("newest");
        QTest::addColumn<double>("age");          // seconds since the new note was struck

        QTest::newRow("G2 B2 D3 then G3") << QList<int>{43, 47, 50} << 55 << 0.075;
        QTest::newRow("D3 A3 D4 then F#4") << QList<int>{50, 57, 62} << 66 << 0.06;
        QTest::newRow("A2 E3 A3 then C#4") << QList<int>{45, 52, 57} << 61 << 0.06;
        QTest::newRow("E3 G3 B3 then E4") << QList<int>{52, 55, 59} << 64 << 0.06;
        QTest::newRow("E4 B3 G3 then B4, 60 ms") << QList<int>{64, 59, 55} << 71 << 0.06;
        QTest::newRow("E4 B3 G3 then B4, 75 ms") << QList<int>{64, 59, 55} << 71 << 0.075;
    }

    void namesNewestOfRingingNotes()
    {
        QFETCH(QList<int>, ringing);
        QFETCH(int, newest);
        QFETCH(double, age);

        std::vector<float> x(kWindow, 0.0f);
        for (qsizetype i = 0; i < ringing.size(); ++i)
            addPluck(x, midiHz(ringing[i]), 0.3, double(ringing.size() - i) + age, 0.5);
        addPluck(x, midiHz(newest), 0.3, age, 0.5);

        const PitchReading r = analyze(x);
        QVERIFY2(r.frequency > 0.0f, "no pitch found");
        QVERIFY2(std::fabs(cents(r.frequency, midiHz(newest))) < 50.0, qPrintable(QString::number(r.frequency)));
    }

    // Notes played one a second and left to ring: the low strings ring on louder than a
    // new high note. Through the stream, the newest note is named once its attack is
    // past, and never one of the older notes. A pick scraping the string before it
    // sounds shows as an onset of its own, some tens of milliseconds ahead of the note.
    // Two loud low strings and a soft high note: what rang before the newest note was
    // mostly the low strings, though the high note is the one the window names.
    void namesNoteStruckOverLouderRingingOnes_data()
    {
        QTest::addColumn<QList<int>>("keys");  // MIDI keys struck a second apart
        QTest::addColumn<QList<double>>("levels");
        QTest::addColumn<double>("scrape");  // when not 0, seconds from a pick's scrape to the newest note


        QTest::newRow("E2 A2 D3 then B4") << QList<int>{40, 45, 50, 71} << QList<double>{0.4, 0.4, 0.4, 0.1} << 0.0;
        QTest::newRow("A2 E3 A3 then F#4") << QList<int>{45, 52, 57, 66} << QList<double>{0.4, 0.3, 0.3, 0.1} << 0.0;
        QTest::newRow("D3 G2 then E5") << QList<int>{50, 43, 76} << QList<double>{0.3, 0.4, 0.08} << 0.0;
        QTest::newRow("G3 B3 then C3") << QList<int>{55, 59, 48} << QList<double>{0.3, 0.3, 0.2} << 0.0;
        QTest::newRow("B2 then F#4, its third harmonic") << QList<int>{47, 66} << QList<double>{0.2, 0.4} << 0.0;
        QTest::newRow("E2 then G#4, its fifth harmonic") << QList<int>{40, 68} << QList<double>{0.15, 0.4} << 0.0;
        QTest::newRow("A2 E3 A3 then F#4, scraped first") << QList<int>{45, 52, 57, 66} << QList<double>{0.3, 0.3, 0.3, 0.25} << 0.07;
        QTest::newRow("E2 A2 D3 then B4, scraped first") << QList<int>{40, 45, 50, 71} << QList<double>{0.3, 0.3, 0.3, 0.25} << 0.09;
        QTest::newRow("E2 A#2 D#5 then G3") << QList<int>{40, 46, 75, 55} << QList<double>{0.4, 0.4, 0.1, 0.1} << 0.0;
        QTest::newRow("E2 A#2 C5 then G3") << QList<int>{40, 46, 72, 55} << QList<double>{0.4, 0.4, 0.1, 0.1} << 0.0;
        QTest::newRow("G2 C3 A4 then D4") << QList<int>{43, 48, 69, 62} << QList<double>{0.4, 0.4, 0.2, 0.2} << 0.0;
    }

    void namesNoteStruckOverLouderRingingOnes()
    {
        QFETCH(QList<int>, keys);
        QFETCH(QList<double>, levels);
        QFETCH(double, scrape);

        const std::size_t step = std::size_t(kRate);
        const std::size_t newest = kWindow + step * std::size_t(keys.size() - 1);
        std::vector<float> x(newest + step, 0.0f);
        for (qsizetype i = 0; i < keys.size(); ++i) {
            const std::size_t from = kWindow + step * std::size_t(i);
            std::vector<float> note(x.size() - from, 0.0f);
            double age = double(note.size()) / kRate;
            if (scrape > 0.0 && i == keys.size() - 1) {
                std::mt19937 rng(5);
                std::normal_distribution<double> gauss(0.0, 0.5);
                for (std::size_t j = 0; j < std::size_t(0.015 * kRate); ++j)
                    note[j] += float(gauss(rng));
                age -= scrape;
            }
            addPluck(note, midiHz(keys[i]), levels[i], age, keys[i] < 60 ? 0.3 : 1.5);
            for (std::size_t j = 0; j < note.size(); ++j)
                x[from + j] += note[j];
        }

        int judged = 0, right = 0;
        newestNamedOverOlder(x, keys, newest, newest + std::size_t(0.1 * kRate) + kWindow, &right, &judged);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE_GE(right, judged * 9 / 10);
    }

    // A note struck over two low strings left ringing dies away long before they do:
    // once it has faded under them, nothing is named rather than an older note.
    void olderNoteIsNotNamedAsNewestFades_data()
    {
        QTest::addColumn<QList<int>>("keys");  // MIDI keys struck a second apart

        QTest::newRow("G2 C#3 then D4") << QList<int>{43, 49, 62};
        QTest::newRow("A2 D#3 then E4") << QList<int>{45, 51, 64};
        QTest::newRow("G3 A#3 then D5") << QList<int>{55, 58, 74};
    }

    void olderNoteIsNotNamedAsNewestFades()
    {
        QFETCH(QList<int>, keys);

        const std::size_t step = std::size_t(kRate);
        const std::size_t newest = kWindow + 2 * step;
        std::vector<float> x(newest + step, 0.0f);
        for (qsizetype i = 0; i < keys.size(); ++i)
            addPluck(x, midiHz(keys[i]), 0.3, double(x.size() - kWindow - step * std::size_t(i)) / kRate,
                     i == keys.size() - 1 ? 3.0 : 0.3);

        int judged = 0, right = 0;
        newestNamedOverOlder(x, keys, newest, newest + std::size_t(0.1 * kRate) + kWindow, &right, &judged);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE_GE(right, judged / 4);
    }

    // A note struck over mains hum (50 Hz and its harmonics) as loud as it or louder: a
    // buzzing amplifier. The hum alone is no note; once the note is struck it is named,
    // and nothing else is.
    void namesNoteStruckOverLoudHum_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<double>("hum");  // level, against 0.1 for the note
        QTest::newRow("A5, hum as loud") << 81 << 0.1;
        QTest::newRow("E5, hum 6 dB louder") << 76 << 0.2;
        QTest::newRow("C5, hum 10 dB louder") << 72 << 0.3;
    }

    void namesNoteStruckOverLoudHum()
    {
        QFETCH(int, key);
        QFETCH(double, hum);

        const std::size_t onset = kWindow + std::size_t(kRate);
        std::vector<float> x(onset + std::size_t(kRate), 0.0f);
        for (std::size_t i = 0; i < x.size(); ++i) {
            const double t = double(i) / kRate;
            double v = 0.0;
            for (int h = 1; h <= 12; ++h)
                v += std::sin(2.0 * std::numbers::pi * 50.0 * h * t + h) / h;
            x[i] = float(hum * v);
        }
        addPluck(x, midiHz(key), 0.1, double(x.size() - onset) / kRate, 1.0);

        int judged = 0, right = 0;
        for (std::size_t end = kWindow; end <= x.size(); end += 512) {
            const PitchReading r = tracker.analyze(x.data() + end - kWindow, kWindow);
            if (end <= onset) {
                QVERIFY2(r.frequency <= 0.0f, qPrintable(QStringLiteral("hum named %1 Hz").arg(r.frequency)));
                continue;
            }
            if (r.frequency > 0.0f)
                QVERIFY2(semitonesOffOctaves(r.frequency, midiHz(key)) < 0.5,
                         qPrintable(QStringLiteral("%1 Hz at %2 ms").arg(r.frequency).arg(1000.0 * double(end - onset) / kRate)));
            if (end < onset + std::size_t(0.1 * kRate))
                continue;
            ++judged;
            right += r.frequency > 0.0f;
        }
        QCOMPARE_GE(right, judged * 8 / 10);
    }

    // A string struck over one still ringing: the older note fills most of the window
    // just after the onset, but once the window has grown louder with the new one, or
    // the onset shows (an analysis or two later when the new string is struck softer,
    // the window hardly louder), the older note is no longer named.
    void olderNoteIsNotNamedOverStrike_data()
    {
        QTest::addColumn<int>("older");  // MIDI keys, struck a second apart
        QTest::addColumn<int>("newer");
        QTest::addColumn<double>("level");     // of the newer; the older's is 0.3
        QTest::addColumn<int>("olderAtMost");  // analyses naming the older note

        QTest::newRow("A2 then D3") << 45 << 50 << 0.3 << 1;
        QTest::newRow("E3 then C4") << 52 << 60 << 0.3 << 1;
        QTest::newRow("G3 then E4") << 55 << 64 << 0.3 << 1;
        QTest::newRow("D4 then A3") << 62 << 57 << 0.3 << 1;
        QTest::newRow("A2 then softer D3") << 45 << 50 << 0.15 << 2;
        QTest::newRow("G3 then softer E4") << 55 << 64 << 0.1 << 2;
    }

    void olderNoteIsNotNamedOverStrike()
    {
        QFETCH(int, older);
        QFETCH(int, newer);
        QFETCH(double, level);
        QFETCH(int, olderAtMost);

        const std::size_t onset = kWindow + std::size_t(kRate);
        std::vector<float> x(onset + kWindow + std::size_t(0.2 * kRate), 0.0f);
        addHarmonics(x, kWindow, midiHz(older), 8, plucked(0.3));
        addHarmonics(x, onset, midiHz(newer), 8, plucked(level));

        int olderNamed = 0, newerNamed = 0;
        countNamesAfterStrike(x, {older, newer}, onset, &olderNamed, &newerNamed);
        QCOMPARE_LE(olderNamed, olderAtMost);  // the first, the new note only in their last 512 samples
        QCOMPARE_GE(newerNamed, 22);  // of the 27 analyses from the onset on
    }

    // Overdriven strings: clipped, the window grows louder only slowly as a string is
    // struck over two left ringing, by less from one analysis to the next than a clean
    // string's strike; once it is louder than before the onset the older notes are not
    // named, beyond the first analyses.
    void olderOverdrivenNotesAreNotNamedOverStrike_data()
    {
        QTest::addColumn<QList<int>>("keys");  // MIDI keys struck a second apart
        QTest::addColumn<double>("level");    // of the newest; the others' is 0.3

        QTest::newRow("B4 A#4 then F#2") << QList<int>{71, 70, 42} << 0.3;
        QTest::newRow("B3 C4 then E2") << QList<int>{59, 60, 40} << 0.3;
        QTest::newRow("C5 G#4 then E2") << QList<int>{72, 68, 40} << 0.4;
        QTest::newRow("E5 F#3 then G2") << QList<int>{76, 54, 43} << 0.3;
    }

    void olderOverdrivenNotesAreNotNamedOverStrike()
    {
        QFETCH(QList<int>, keys);
        QFETCH(double, level);

        const auto x = overdrivenStrikes(keys, {0.3, 0.3, level}, 0.02, kWindow + std::size_t(0.2 * kRate));
        int olderNamed = 0, newerNamed = 0;
        countNamesAfterStrike(x, keys, kLastStrike, &olderNamed, &newerNamed);
        QCOMPARE_LE(olderNamed, 3);
        QCOMPARE_GE(newerNamed, 17);  // of the 26 analyses from the onset on
    }

    // A string struck through overdrive among two left ringing. A low string under
    // higher ones: softer than they are, the old strings fill most of the window and keep
    // being named while the power the new note added reads clearly; an overdriven
    // string's dense series lies partly under their partials, so that power reads less
    // clearly than a clean string's would. Louder, the window reads a period between the
    // new note and the sub-octave of a ringing string, less clearly than the power added
    // reads the note. Among strings as loud or louder (the last seven rows), the leakage of
    // their dense series of strong partials fills the plain spectrum between them, so
    // that the new note's partials rise nowhere far over what their bins held; some of
    // those series leave few peaks standing over the bins around them. In every
    // case, once the window has grown louder with the new note, it is named and the older
    // notes are not.
    void overdrivenNoteStruckAmongRingingOnes_data()
    {
        QTest::addColumn<QList<int>>("keys");  // MIDI keys struck a second apart
        QTest::addColumn<QList<double>>("levels");
        QTest::addColumn<double>("attack");    // seconds the new note takes to rise

        QTest::newRow("G5 E4 then A2, softer") << QList<int>{79, 64, 45} << QList<double>{0.4, 0.4, 0.2} << 0.01;
        QTest::newRow("D5 B3 then E2, softer") << QList<int>{74, 59, 40} << QList<double>{0.4, 0.4, 0.2} << 0.01;
        QTest::newRow("D4 F#3 then F2, louder") << QList<int>{62, 54, 41} << QList<double>{0.2, 0.2, 0.34} << 0.05;
        QTest::newRow("E4 G3 then F#2, louder") << QList<int>{64, 55, 42} << QList<double>{0.2, 0.2, 0.34} << 0.05;
        QTest::newRow("G4 B3 then F2, louder") << QList<int>{67, 59, 41} << QList<double>{0.2, 0.2, 0.34} << 0.05;
        QTest::newRow("F4 A3 then G#2, louder") << QList<int>{65, 57, 44} << QList<double>{0.2, 0.2, 0.34} << 0.05;
        QTest::newRow("A2 B3 then D#3") << QList<int>{45, 59, 51} << QList<double>{0.45, 0.45, 0.31} << 0.034;
        QTest::newRow("D4 A2 then E3, slowly") << QList<int>{62, 45, 52} << QList<double>{0.31, 0.45, 0.24} << 0.109;
        QTest::newRow("G3 G#4 then F4, softer") << QList<int>{55, 68, 65} << QList<double>{0.45, 0.49, 0.18} << 0.016;
        QTest::newRow("C4 B3 then A#3, faint") << QList<int>{60, 59, 58} << QList<double>{0.14, 0.11, 0.13} << 0.004;
        QTest::newRow("D3 A#2 then F#2") << QList<int>{50, 46, 42} << QList<double>{0.37, 0.34, 0.37} << 0.051;
        QTest::newRow("D#4 C#4 then B3, softer") << QList<int>{63, 61, 59} << QList<double>{0.47, 0.21, 0.13} << 0.089;
        QTest::newRow("A3 G3 then C#3, softer") << QList<int>{57, 55, 49} << QList<double>{0.43, 0.48, 0.18} << 0.015;
    }

    void overdrivenNoteStruckAmongRingingOnes()
    {
        QFETCH(QList<int>, keys);
        QFETCH(QList<double>, levels);
        QFETCH(double, attack);

        int judged = 0, right = 0;
        newestNamedOverOverdriven(keys, levels, attack, 0.085, &right, &judged);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE_GE(right, judged * 9 / 10);
    }

    // A low string struck through overdrive under two as loud left ringing: the old
    // strings' dense series are neither mostly one note's nor mostly peaks, and what the
    // subtraction leaves of the new note reads it steadily but not clearly. It is named
    // all the same, and the older notes are not.
    void overdrivenLowNoteStruckUnderAsLoudOnes_data()
    {
        QTest::addColumn<QList<int>>("keys");  // MIDI keys struck a second apart

        QTest::newRow("G3 E3 then G#2") << QList<int>{55, 52, 44};
        QTest::newRow("B3 D4 then E2") << QList<int>{59, 62, 40};
        QTest::newRow("F#3 C#3 then G#2") << QList<int>{54, 49, 44};
    }

    void overdrivenLowNoteStruckUnderAsLoudOnes()
    {
        QFETCH(QList<int>, keys);

        int judged = 0, right = 0;
        newestNamedOverOverdriven(keys, {0.3, 0.3, 0.3}, 0.02, 0.1, &right, &judged);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE_GE(right, judged * 2 / 3);
    }

    // A low string struck through overdrive under louder ones, one of them ringing at its
    // fifth harmonic: most of the power at the new note's harmonics was there before it,
    // yet the power added reads it steadily, and it is named.
    void overdrivenNoteUnderRingingHarmonic_data()
    {
        QTest::addColumn<QList<int>>("keys");  // MIDI keys struck a second apart

        QTest::newRow("G3 D6 then A#3") << QList<int>{55, 86, 58};
        QTest::newRow("D#4 A#5 then F#3") << QList<int>{63, 82, 54};
    }

    void overdrivenNoteUnderRingingHarmonic()
    {
        QFETCH(QList<int>, keys);

        const auto x = overdrivenStrikes(keys, {0.4, 0.4, 0.25}, 0.02, std::size_t(kRate / 2));
        int olderNamed = 0, newerNamed = 0;
        countNamesAfterStrike(x, keys, kLastStrike + std::size_t(0.1 * kRate), &olderNamed, &newerNamed);
        QCOMPARE_LE(olderNamed, 9);
        QCOMPARE_GE(newerNamed, 26);  // of the 38 analyses from 100 ms after the strike on
    }

    // A low string struck softly through overdrive under two louder ones, the nearer
    // ringing at its third harmonic: the power it added reads it again and again, but as
    // that string's partials swell and fade under its harmonics, now one analysis and now
    // another finds too much of that power there before. The strike is followed all the
    // same: the note is named, and from 150 ms after the strike on the older notes are not.
    void overdrivenNoteUnderItsRingingThird_data()
    {
        QTest::addColumn<QList<double>>("levels");  // of F#4, F4 and the A#2 struck under them
        QTest::addColumn<double>("attack");

        QTest::newRow("softest") << QList<double>{0.34, 0.29, 0.14} << 0.01;
        QTest::newRow("slower") << QList<double>{0.31, 0.39, 0.18} << 0.03;
        QTest::newRow("louder") << QList<double>{0.47, 0.36, 0.18} << 0.006;
    }

    void overdrivenNoteUnderItsRingingThird()
    {
        QFETCH(QList<double>, levels);
        QFETCH(double, attack);

        const QList<int> keys{66, 65, 46};
        const auto x = overdrivenStrikes(keys, levels, attack, std::size_t(kRate / 2));
        int judged = 0, right = 0;
        newestNamedOverOlder(x, keys, kLastStrike, kLastStrike + std::size_t(0.15 * kRate), &right, &judged);
        if (QTest::currentTestFailed())
            return;
        tracker.reset();
        int olderNamed = 0, newerNamed = 0;
        countNamesAfterStrike(x, keys, kLastStrike, &olderNamed, &newerNamed);
        QCOMPARE_GE(newerNamed, 1);
    }

    // A low string struck under two left ringing, all through one overdriven amplifier:
    // the clipping mixes the strings, so the window alone reads the new note unclearly
    // or a period next to it, and some of the old sound lies at the new note's harmonics;
    // it fills the spectrum between the partials too, so no bin of the strike stands
    // clear of its neighbours. The note is named from the power it added all the same,
    // and the older ones are not.
    void lowNoteStruckThroughOneAmp_data()
    {
        QTest::addColumn<QList<int>>("keys");  // MIDI keys struck a second apart
        QTest::addColumn<double>("drive");

        QTest::newRow("A3 A#2 then F#2") << QList<int>{57, 46, 42} << 6.0;
        QTest::newRow("G3 E3 then G#2") << QList<int>{55, 52, 44} << 6.0;
        QTest::newRow("A3 A#2 then F#2, less driven") << QList<int>{57, 46, 42} << 4.0;
    }

    void lowNoteStruckThroughOneAmp()
    {
        QFETCH(QList<int>, keys);
        QFETCH(double, drive);

        const auto x = stringsThroughOneAmp(keys, drive, std::size_t(kRate / 2));
        int judged = 0, right = 0;
        newestNamedOverOlder(x, keys, kLastStrike, kLastStrike + std::size_t(0.1 * kRate), &right, &judged);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE_GE(right, judged * 9 / 10);
    }

    // A note struck at the third harmonic of a string left ringing, named from the power
    // it added since its onset. An overdriven string's partials swell and fade: the power
    // added then holds some of the old string's series as well, and its clearest period
    // is the old string's; louder, the old string is what the window names while the new
    // note still sounds. A note whose fundamental dies first sinks under the old
    // string's harmonic there and is left with its octave above the old sound.
    void namesNoteAtHarmonicOfRingingString_data()
    {
        QTest::addColumn<double>("low");
        QTest::addColumn<double>("lowLevel");
        QTest::addColumn<double>("wobble");      // depth of the swell of the low string's partials
        QTest::addColumn<int>("partials");       // of the new note
        QTest::addColumn<double>("firstDecay");  // per second, of the new note's fundamental

        QTest::newRow("G2 swelling, then D4") << 98.0 << 0.25 << 0.6 << 8 << 1.3;
        QTest::newRow("A2 swelling, then E4") << 110.0 << 0.25 << 0.6 << 8 << 1.3;
        QTest::newRow("G2 swelling louder, then D4") << 98.0 << 0.4 << 0.6 << 8 << 1.3;
        QTest::newRow("F2 swelling louder still, then C4") << 87.31 << 0.6 << 0.6 << 8 << 1.3;
        QTest::newRow("E3, then B4 losing its fundamental") << 164.81 << 0.4 << 0.0 << 2 << 8.0;
        QTest::newRow("A2, then E4 losing its fundamental") << 110.0 << 0.6 << 0.0 << 2 << 10.0;
    }

    void namesNoteAtHarmonicOfRingingString()
    {
        QFETCH(double, low);
        QFETCH(double, lowLevel);
        QFETCH(double, wobble);
        QFETCH(int, partials);
        QFETCH(double, firstDecay);

        const double high = 3.0 * low;
        const std::size_t onset = kWindow + std::size_t(kRate);
        std::vector<float> x(onset + std::size_t(0.8 * kRate), 0.0f);
        for (std::size_t i = kWindow; i < x.size(); ++i) {
            const double t = double(i - kWindow) / kRate;
            double v = 0.0;
            for (int h = 1; h <= 5; ++h) {
                const double swell = 1.0 + wobble * std::sin(2.0 * std::numbers::pi * (1.3 + 0.7 * h) * t + h);
                v += swell * std::sin(2.0 * std::numbers::pi * low * h * t + 0.3 * h) / h;
            }
            x[i] = float(lowLevel * v * std::exp(-0.5 * t));
        }
        std::vector<float> struck(x.size() - onset, 0.0f);
        addPluck(struck, high, 0.3, double(struck.size()) / kRate, 1.0, partials, firstDecay);
        for (std::size_t j = 0; j < struck.size(); ++j)
            x[onset + j] += struck[j];

        // From 100 ms on, nine analyses in ten name the new note's pitch class.
        int judged = 0, right = 0;
        for (std::size_t end = kWindow; end <= x.size(); end += 512) {
            const PitchReading r = tracker.analyze(x.data() + end - kWindow, kWindow);
            if (end < onset + std::size_t(0.1 * kRate))
                continue;
            ++judged;
            const double octaves = cents(r.frequency, high) / 1200.0;
            right += r.frequency > 0.0f && std::fabs(octaves - std::round(octaves)) < 0.05;
        }
        QCOMPARE_GE(right, judged * 9 / 10);
    }

    // An overdriven attack: a clipped, slightly inharmonic string swelling in under a
    // burst of distortion noise and a faint 2 kHz ring, or with the harmonics near 2 kHz
    // raised by a cabinet's resonance. Every analysis through its first 250 ms names
    // nothing or the string within a semitone, up to octaves: the unsettled attack may
    // read a little sharp, never a note away.
    void overdrivenAttackIsNotNamedOff_data()
    {
        QTest::addColumn<double>("frequency");
        QTest::addColumn<double>("resonance");      // gain of the harmonics between 1.8 and 2.3 kHz
        QTest::addColumn<double>("inharmonicity");  // B: harmonic h sounds at h f sqrt(1 + B h^2)
        QTest::newRow("E2") << 82.41 << 1.0 << 0.0005;
        QTest::newRow("A2") << 110.0 << 1.0 << 0.0005;
        QTest::newRow("G#2, resonance") << 103.83 << 6.0 << 0.0001;
        QTest::newRow("A#2, resonance") << 116.54 << 6.0 << 0.0001;
        QTest::newRow("E3, stronger resonance") << 164.81 << 10.0 << 0.0001;
    }

    void overdrivenAttackIsNotNamedOff()
    {
        QFETCH(double, frequency);
        QFETCH(double, resonance);
        QFETCH(double, inharmonicity);

        const std::size_t onset = kWindow;
        std::vector<float> x(kWindow + std::size_t(0.3 * kRate), 0.0f);
        std::mt19937 rng(7);
        std::uniform_real_distribution<double> uniform(0.0, 2.0 * std::numbers::pi);
        std::normal_distribution<double> gauss(0.0, 1.0);
        double phases[31];
        for (double &p : phases)
            p = uniform(rng);
        double noise = 0.0;
        for (std::size_t i = onset; i < x.size(); ++i) {
            const double t = double(i - onset) / kRate;
            double v = 0.0;
            for (int h = 1; h <= 30; ++h) {
                const double fh = h * frequency * std::sqrt(1.0 + inharmonicity * h * h);
                if (fh > 5000.0)
                    break;
                v += std::sin(2.0 * std::numbers::pi * fh * t + phases[h]) / std::sqrt(double(h));
            }
            v = std::clamp(3.0 * v, -1.0, 1.0);
            double ring = 0.0;
            for (int h = 1; h <= 30; ++h) {
                const double fh = h * frequency * std::sqrt(1.0 + inharmonicity * h * h);
                if (fh >= 1800.0 && fh <= 2300.0)
                    ring += (resonance - 1.0) * 0.15 * std::sin(2.0 * std::numbers::pi * fh * t + phases[h]);
            }
            v = (v + ring) * 0.1 * std::min(1.0, t / 0.08);
            noise = 0.7 * noise + 0.3 * gauss(rng);
            v += 0.03 * noise * std::exp(-t * 15.0) + 0.02 * std::sin(2.0 * std::numbers::pi * 2000.0 * t);
            x[i] = float(v);
        }

        int named = 0;
        checkAttackNames(x, onset, frequency, 1.0, &named);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE_GE(named, 15);  // and the settled string is named
    }

    // A slow attack over a tone an octave below it, dying away (a distorted string's sub-
    // octave), under a pick's noise: the window repeats after two periods of the note
    // sooner than after one. The note's pitch class is named from the first analyses
    // that read either clearly, and nothing else is named.
    void attackOverOctaveBelowIsNamedEarly_data()
    {
        QTest::addColumn<double>("frequency");
        QTest::addColumn<double>("rise");   // seconds to full level
        QTest::addColumn<double>("noise");  // of the pick, against 0.1 for the fundamental
        QTest::newRow("A2") << 110.0 << 0.1 << 0.08;
        QTest::newRow("E3") << 164.81 << 0.1 << 0.05;
        QTest::newRow("G3") << 196.0 << 0.15 << 0.08;
    }

    void attackOverOctaveBelowIsNamedEarly()
    {
        QFETCH(double, frequency);
        QFETCH(double, rise);
        QFETCH(double, noise);

        const std::size_t onset = kWindow;
        std::vector<float> x(kWindow + std::size_t(0.3 * kRate), 0.0f);
        const auto rising = [rise](double t) { return std::min(1.0, t / rise); };
        addHarmonics(x, onset, frequency, 12, [&](int h, double t) { return 0.1 / h * rising(t); });
        addHarmonics(x, onset, frequency / 2.0, 11, [&](int h, double t) {
            return h % 2 == 1 ? 0.1 / h * std::exp(-t / 0.1) * rising(t) : 0.0;
        });
        addPickNoise(x, onset, noise, 15.0, 3);

        int named = 0;
        std::size_t first = 0;
        checkAttackNames(x, onset, frequency, 0.5, &named, &first);
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(first != 0 && first <= 5, qPrintable(QStringLiteral("first named in analysis %1").arg(first)));
    }

    // A guitar body's thump under a plucked note: low tones off the note's series, as loud
    // as its fundamental at the pick and dying within tens of milliseconds, whose period
    // and the note's share a whole multiple (three periods of B3 hold about one of 85 Hz).
    // Every analysis through the first 250 ms names nothing or the note, up to octaves.
    void bodyThumpIsNoNote_data()
    {
        QTest::addColumn<double>("frequency");
        QTest::addColumn<double>("thump");
        QTest::addColumn<double>("second");  // a second thump tone, 0 for none
        QTest::addColumn<double>("level");   // of each thump tone, against 0.3 for the fundamental
        QTest::newRow("B3 over 85 Hz") << 246.94 << 85.0 << 0.0 << 0.3;
        QTest::newRow("B3 over 85 and 160 Hz") << 246.94 << 85.0 << 160.0 << 0.2;
        QTest::newRow("D4 over 95 Hz") << 293.66 << 95.0 << 0.0 << 0.3;
    }

    void bodyThumpIsNoNote()
    {
        QFETCH(double, frequency);
        QFETCH(double, thump);
        QFETCH(double, second);
        QFETCH(double, level);

        const std::size_t onset = kWindow;
        std::vector<float> x(kWindow + std::size_t(0.3 * kRate), 0.0f);
        addHarmonics(x, onset, frequency, 10,
                     [](int h, double t) { return 0.3 / h * std::exp(-t * (1.5 + 0.3 * h)); });
        for (std::size_t i = onset; i < x.size(); ++i) {
            const double t = double(i - onset) / kRate;
            double v = std::sin(2.0 * std::numbers::pi * thump * t);
            if (second > 0.0)
                v += std::sin(2.0 * std::numbers::pi * second * t);
            x[i] += float(level * v * std::exp(-t / 0.03));
        }

        int named = 0;
        checkAttackNames(x, onset, frequency, 0.5, &named);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE_GE(named, 20);
    }

    // The tone a twelfth below that some nylon strings' high notes carry as they are
    // struck, under the pick's noise or over a body's thump an octave below it, all
    // dying within a tenth of a second: the period the tones and the note share holds
    // hardly anything but the note's harmonics and the tones. Every analysis through the
    // first 250 ms names nothing or the note.
    void toneTwelfthBelowHighNoteIsNoNote_data()
    {
        QTest::addColumn<double>("frequency");
        QTest::addColumn<double>("twelfth");  // level of the tone, against 0.3 for the fundamental
        QTest::addColumn<double>("decay");    // of the tone, in seconds
        QTest::addColumn<double>("thump");    // level of a tone an octave below it, dying in 30 ms
        QTest::addColumn<double>("noise");    // of the pick
        QTest::newRow("D6") << 1174.66 << 0.1 << 0.1 << 0.0 << 0.3;
        QTest::newRow("D#6") << 1244.51 << 0.1 << 0.1 << 0.0 << 0.3;
        QTest::newRow("E6") << 1318.51 << 0.1 << 0.1 << 0.0 << 0.3;
        QTest::newRow("A5 over a thump") << 880.0 << 0.23 << 0.03 << 0.25 << 0.0;
        QTest::newRow("A#5 over a thump") << 932.33 << 0.23 << 0.03 << 0.25 << 0.0;
    }

    void toneTwelfthBelowHighNoteIsNoNote()
    {
        QFETCH(double, frequency);
        QFETCH(double, twelfth);
        QFETCH(double, decay);
        QFETCH(double, thump);
        QFETCH(double, noise);

        const std::size_t onset = kWindow;
        std::vector<float> x(kWindow + std::size_t(0.3 * kRate), 0.0f);
        addHarmonics(x, onset, frequency, 8, plucked(0.3));
        addHarmonics(x, onset, frequency / 3.0, 1, [&](int, double t) { return twelfth * std::exp(-t / decay); });
        addHarmonics(x, onset, frequency / 6.0, 1, [&](int, double t) { return thump * std::exp(-t / 0.03); });
        addPickNoise(x, onset, noise, 50.0, 5);

        int named = 0;
        checkAttackNames(x, onset, frequency, 0.5, &named);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE_GE(named, 20);
    }

    // A high note struck over a tone a twelfth below it that wavers, up to louder than
    // the note's fundamental (a sound font's nylon strings carry one on some high notes),
    // and dies away over 80 ms: the two read as one period more and more clearly while
    // the attack lasts, and the note's own NSDF peak stays low under the tone. The note is
    // named from one of the first three analyses, and no analysis through the first
    // 250 ms names the tone.
    void noteOverLoudToneTwelfthBelow_data()
    {
        QTest::addColumn<double>("frequency");
        QTest::addColumn<double>("tone");    // level of the tone, against 0.3 for the fundamental
        QTest::addColumn<double>("second");  // level of the note's second harmonic
        QTest::newRow("E5") << 659.26 << 0.2 << 0.15;
        QTest::newRow("G5") << 783.99 << 0.2 << 0.15;
        QTest::newRow("C5") << 523.25 << 0.2 << 0.15;
        QTest::newRow("A5") << 880.0 << 0.2 << 0.15;
        QTest::newRow("E5, louder tone and second harmonic") << 659.26 << 0.4 << 0.3;
        QTest::newRow("G5, louder tone and second harmonic") << 783.99 << 0.4 << 0.3;
        QTest::newRow("G5, louder tone") << 783.99 << 0.3 << 0.15;
        QTest::newRow("A5, louder tone") << 880.0 << 0.3 << 0.15;
        QTest::newRow("B5, louder tone") << 987.77 << 0.3 << 0.15;
    }

    void noteOverLoudToneTwelfthBelow()
    {
        QFETCH(double, frequency);
        QFETCH(double, tone);
        QFETCH(double, second);

        const std::size_t onset = kWindow;
        std::vector<float> x(kWindow + std::size_t(0.3 * kRate), 0.0f);
        addHarmonics(x, onset, frequency, 8,
                     [&](int h, double t) { return (h == 2 ? second : 0.3 / h) * std::exp(-0.5 * (1.0 + 0.3 * h) * t); });
        addWaveringTone(x, onset, frequency / 3.0, tone, 0.08);

        std::size_t first = 0;
        int named = 0;
        checkAttackNames(x, onset, frequency, 0.5, &named, &first);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE_LE(first, std::size_t(3));
        QCOMPARE_GE(named, 12);
    }

    // A high note struck over a resonance at a ninth of it, louder than its fundamental:
    // the window reads the resonance's period, whose harmonics above a third of the note
    // are the note's. A third of the note holds none of its own, and is not named: through
    // the first 250 ms no analysis names a pitch class other than the note's or the
    // resonance's, and from 150 ms on every one names the note.
    void subharmonicOverResonanceIsNoNote_data()
    {
        QTest::addColumn<double>("frequency");
        QTest::addColumn<double>("resonance");  // level, against 0.3 for the fundamental
        QTest::addColumn<double>("decay");      // of the resonance, in seconds
        QTest::newRow("G#5") << 830.61 << 0.4 << 0.1;
        QTest::newRow("G#5, louder, shorter") << 830.61 << 0.5 << 0.05;
        QTest::newRow("E5") << 659.26 << 0.4 << 0.1;
        QTest::newRow("A5") << 880.0 << 0.4 << 0.1;
        QTest::newRow("B5") << 987.77 << 0.4 << 0.1;
    }

    void subharmonicOverResonanceIsNoNote()
    {
        QFETCH(double, frequency);
        QFETCH(double, resonance);
        QFETCH(double, decay);

        const std::size_t onset = kWindow;
        std::vector<float> x(kWindow + std::size_t(0.3 * kRate), 0.0f);
        addHarmonics(x, onset, frequency, 8, plucked(0.3));
        addWaveringTone(x, onset, frequency / 9.0, resonance, decay);

        for (std::size_t end = onset + 512; end <= onset + std::size_t(0.25 * kRate); end += 512) {
            const PitchReading r = tracker.analyze(x.data() + end - kWindow, kWindow);
            const bool note = r.frequency > 0.0f && semitonesOffOctaves(r.frequency, frequency) < 0.5;
            const bool tone = r.frequency > 0.0f && semitonesOffOctaves(r.frequency, frequency / 9.0) < 0.5;
            const QString at = QStringLiteral("%1 Hz at %2 ms").arg(r.frequency).arg(1000.0 * double(end - onset) / kRate);
            QVERIFY2(r.frequency <= 0.0f || note || tone, qPrintable(at));
            if (end >= onset + std::size_t(0.15 * kRate))
                QVERIFY2(note, qPrintable(at));
        }
    }

    // A note whose third harmonic carries most of its power, over a tone an octave below
    // it as it is struck (a body's thump): the NSDF reads the period of the two, and both
    // the note's period and its third harmonic's share most of that period's series. The
    // note's period, whose own harmonics sound, is named, not the twelfth above; judged
    // from the second analysis, when the window holds more than its first 11 ms.
    void strongThirdOverToneBelowNamesNote_data()
    {
        QTest::addColumn<double>("frequency");
        QTest::addColumn<double>("below");  // level of the tone an octave below, against 0.2 for the fundamental
        QTest::addColumn<double>("decay");  // of that tone, in seconds
        QTest::addColumn<double>("second"); // level of the second harmonic
        QTest::newRow("D#4") << 311.13 << 0.25 << 0.04 << 0.15;
        QTest::newRow("G4") << 392.0 << 0.4 << 0.02 << 0.05;
        QTest::newRow("A4") << 440.0 << 0.25 << 0.08 << 0.05;
    }

    void strongThirdOverToneBelowNamesNote()
    {
        QFETCH(double, frequency);
        QFETCH(double, below);
        QFETCH(double, decay);
        QFETCH(double, second);

        const std::size_t onset = kWindow;
        std::vector<float> x(kWindow + std::size_t(0.3 * kRate), 0.0f);
        addHarmonics(x, onset, frequency, 8, [&](int h, double t) {
            return (h == 1 ? 0.2 : h == 2 ? second : h == 3 ? 0.5 : 0.3 / h) * std::exp(-t * (1.5 + 0.3 * h));
        });
        addHarmonics(x, onset, frequency / 2.0, 1, [&](int, double t) { return below * std::exp(-t / decay); });

        int named = 0;
        checkAttackNames(x, onset, frequency, 0.5, &named, nullptr, 2);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE_GE(named, 20);
    }

    // A low string whose third harmonic is much louder than its fundamental (an electric
    // guitar's pickup near the bridge), struck from silence with a resonance 2.45 times
    // its frequency ringing briefly 30 ms after the strike: the window reads the note
    // clearly, then less clearly while the resonance rings, and its third harmonic's
    // period then carries most of the series. Once the note has been named (from the
    // third analysis on), the twelfth above is not, through the first 250 ms.
    void strongThirdAfterClearAttackNamesNote_data()
    {
        QTest::addColumn<double>("frequency");
        QTest::newRow("A2") << 110.0;
        QTest::newRow("B2") << 123.47;
        QTest::newRow("C3") << 130.81;
        QTest::newRow("D3") << 146.83;
        QTest::newRow("E3") << 164.81;
    }

    void strongThirdAfterClearAttackNamesNote()
    {
        QFETCH(double, frequency);

        const std::size_t onset = kWindow;
        std::vector<float> x(kWindow + std::size_t(0.3 * kRate), 0.0f);
        const double levels[] = {0.1, 0.09, 0.28, 0.1, 0.02, 0.05};
        addHarmonics(x, onset, frequency, 6, [&](int h, double t) { return levels[h - 1] * std::exp(-t * (1.5 + 0.3 * h)); });
        const std::size_t ringing = onset + std::size_t(0.03 * kRate);
        addHarmonics(x, ringing, 2.45 * frequency, 1, [](int, double t) { return 0.15 * std::exp(-t / 0.05); });

        // The third analysis is the first to read the note clearly.
        std::size_t first = 0;
        int named = 0;
        checkAttackNames(x, onset, frequency, 0.5, &named, &first, 3);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(first, std::size_t(3));
        QCOMPARE_GE(named, 15);
    }

    // A rumble below any string's range swelling under a note held (wind on the
    // microphone, a truck passing) raises the bins below the strings' range many times
    // over: no string struck, and the note stays named through it.
    void rumbleUnderNoteKeepsItNamed_data()
    {
        QTest::addColumn<double>("frequency");
        QTest::addColumn<double>("rumble");
        QTest::addColumn<double>("level");  // against 0.3 for the note's fundamental

        QTest::newRow("A3 over 15 Hz") << 220.0 << 15.0 << 0.1;
        QTest::newRow("C3 over 20 Hz") << 130.81 << 20.0 << 0.1;
        QTest::newRow("E4 over 25 Hz") << 329.63 << 25.0 << 0.06;
        QTest::newRow("A4 over 20 Hz") << 440.0 << 20.0 << 0.08;
    }

    void rumbleUnderNoteKeepsItNamed()
    {
        QFETCH(double, frequency);
        QFETCH(double, rumble);
        QFETCH(double, level);

        const std::size_t swell = kWindow + std::size_t(kRate);
        std::vector<float> x(swell + kWindow + std::size_t(0.2 * kRate), 0.0f);
        addHarmonics(x, kWindow, frequency, 8, plucked(0.3));
        for (std::size_t i = swell; i < x.size(); ++i) {
            const double t = double(i - swell) / kRate;
            const double rise = std::min(1.0, t / 0.05);
            x[i] += float(level * rise * rise * (3.0 - 2.0 * rise) * std::sin(2.0 * std::numbers::pi * rumble * t));
        }

        int unnamed = 0;
        for (std::size_t end = kWindow; end <= x.size(); end += 512) {
            const PitchReading r = tracker.analyze(x.data() + end - kWindow, kWindow);
            if (end <= swell)
                continue;
            QVERIFY2(r.frequency <= 0.0f || semitonesOffOctaves(r.frequency, frequency) < 0.5,
                     qPrintable(QStringLiteral("%1 Hz at %2 ms").arg(r.frequency).arg(1000.0 * double(end - swell) / kRate)));
            unnamed += r.frequency <= 0.0f;
        }
        QCOMPARE(unnamed, 0);
    }

    // A note held over a loud rumble below the strings' range, which lifts the NSDF at
    // every short lag: from 100 ms after the strike, nearly every analysis names the note.
    void namesNoteOverLoudRumble_data()
    {
        QTest::addColumn<double>("frequency");
        QTest::addColumn<double>("snr");  // dB the rumble lies below the note's start

        QTest::newRow("E2, 6 dB") << 82.41 << 6.0;
        QTest::newRow("A2, 6 dB") << 110.0 << 6.0;
        QTest::newRow("A3, 6 dB") << 220.0 << 6.0;
        QTest::newRow("E4, 3 dB") << 329.63 << 3.0;
    }

    void namesNoteOverLoudRumble()
    {
        QFETCH(double, frequency);
        QFETCH(double, snr);

        std::vector<float> note(kWindow + std::size_t(1.5 * kRate), 0.0f);
        addHarmonics(note, kWindow, frequency, 8, plucked(0.3));
        int right = 0, wrong = 0, judged = 0;
        for (unsigned seed = 1; seed <= 2; ++seed) {
            std::vector<float> x = note;
            addRumbleBelow(x, kWindow, snr, seed);
            tracker.reset();
            right += namedFromOnset(x, kWindow, frequency, &judged, &wrong);
        }
        QCOMPARE_LE(wrong, judged / 100);
        QCOMPARE_GE(right, judged * 95 / 100);
    }

    // A low steel string let go: its fundamental and second harmonic die away faster than
    // the third, which stands out of the release a twelfth up (and, with noise, the release
    // sinks into it). Damped, its partials fall faster from a click on: an onset, but no
    // string struck and the window no louder. Once the note has been named, no analysis
    // names anything else.
    void releaseKeepsItsNote_data()
    {
        QTest::addColumn<double>("frequency");
        QTest::addColumn<double>("noise");   // RMS of the noise, against about 0.3 at the start
        QTest::addColumn<double>("damped");  // seconds after the onset, 0 when never
        QTest::addColumn<double>("fundamental");  // its level at the onset
        QTest::addColumn<bool>("pink");  // the noise is pink, not white

        QTest::newRow("A2") << 110.0 << 0.0 << 0.0 << 0.15 << false;
        QTest::newRow("C3") << 130.81 << 0.0 << 0.0 << 0.15 << false;
        QTest::newRow("A2 in noise") << 110.0 << 0.02 << 0.0 << 0.15 << false;
        // As a small microphone hears it, the fundamental mostly cut.
        QTest::newRow("A2 damped, small microphone") << 110.0 << 0.01 << 1.0 << 0.02 << false;
        // Pink noise swells and sags from one window to the next: no string is struck.
        QTest::newRow("G#2, small microphone, pink noise") << 103.83 << 0.015 << 0.0 << 0.02 << true;
        QTest::newRow("A2, small microphone, pink noise") << 110.0 << 0.01 << 0.0 << 0.02 << true;
        QTest::newRow("B2, small microphone, pink noise") << 123.47 << 0.006 << 0.0 << 0.02 << true;
    }

    void releaseKeepsItsNote()
    {
        QFETCH(double, frequency);
        QFETCH(double, noise);
        QFETCH(double, damped);
        QFETCH(double, fundamental);
        QFETCH(bool, pink);

        // Level at the onset and decay per second of harmonics 1..6, and how much faster
        // each decays once damped.
        const double level[] = {fundamental, 0.5, 0.25, 0.3, 0.08, 0.05};
        const double decay[] = {1.6, 3.0, 1.2, 3.0, 1.8, 1.8};
        const double dampedDecay[] = {4.0, 8.0, 4.0, 8.0, 8.0, 8.0};
        const std::size_t onset = kWindow;
        std::vector<float> x(onset + std::size_t((damped > 0.0 ? damped + 0.6 : 3.0) * kRate), 0.0f);
        std::mt19937 rng(3);
        if (noise > 0.0) {
            x = broadbandNoise(x.size(), pink, rng);
            const double scale = noise / rms(x);
            for (float &v : x)
                v = float(v * scale);
        }
        addHarmonics(x, onset, frequency, 6, [&](int h, double t) {
            const double after = damped > 0.0 ? std::max(0.0, t - damped) : 0.0;
            return level[h - 1] * std::exp(-decay[h - 1] * t - dampedDecay[h - 1] * after);
        });
        if (damped > 0.0) {
            // The damper's click: 4 ms of noise.
            std::normal_distribution<double> click(0.0, 0.2);
            const auto at = onset + std::size_t(damped * kRate);
            for (std::size_t i = at; i < at + std::size_t(0.004 * kRate); ++i)
                x[i] += float(click(rng));
        }

        int right = 0;
        for (std::size_t end = kWindow; end <= x.size(); end += 512) {
            const PitchReading r = tracker.analyze(x.data() + end - kWindow, kWindow);
            if (end < onset + std::size_t(0.1 * kRate) || r.frequency <= 0.0f)
                continue;
            QVERIFY2(semitonesOffOctaves(r.frequency, frequency) < 0.5,
                     qPrintable(QStringLiteral("%1 Hz at %2 ms").arg(r.frequency).arg(1000.0 * double(end - onset) / kRate)));
            right += std::fabs(cents(r.frequency, frequency)) < 50.0;
        }
        QCOMPARE_GE(right, damped > 0.0 ? 70 : 100);  // most of the note named
    }

    // Two strings left ringing, then a note with a weak fundamental, under which a partial
    // of a ringing string swells (an overdriven amplifier's): a lone tone close to a
    // third of the new note, that the power added since the onset shares a period with.
    // From 100 ms after the onset, nearly every analysis names the new note.
    void namesNoteOverSwellingPartial_data()
    {
        QTest::addColumn<QList<int>>("keys");  // MIDI keys struck a second apart
        QTest::addColumn<double>("swelling");  // Hz
        QTest::addColumn<double>("level");     // of the swelling tone, against 0.3 for the new note
        QTest::newRow("F#2 G#3 then C5, F#3 swelling") << QList<int>{42, 56, 72} << 185.0 << 0.1;
        QTest::newRow("G2 B4 then D#5, G3 swelling") << QList<int>{43, 71, 75} << 196.0 << 0.07;
        QTest::newRow("E2 G3 then B4, E3 swelling") << QList<int>{40, 55, 71} << 164.8 << 0.1;
    }

    void namesNoteOverSwellingPartial()
    {
        QFETCH(QList<int>, keys);
        QFETCH(double, swelling);
        QFETCH(double, level);

        const std::size_t step = std::size_t(kRate);
        const std::size_t newest = kWindow + 2 * step;
        std::vector<float> x(newest + step, 0.0f);
        for (int i = 0; i < 2; ++i)
            addPluck(x, midiHz(keys[i]), 0.3, double(x.size() - kWindow - step * std::size_t(i)) / kRate, 0.3, 10);
        addHarmonics(x, newest, midiHz(keys[2]), 10,
                     [](int h, double t) { return (h == 1 ? 0.09 : 0.3 / h) * std::exp(-t * 0.5 * (1.0 + 0.3 * h)); });
        for (std::size_t i = newest; i < x.size(); ++i) {
            const double t = double(i - newest) / kRate;
            x[i] += float(level * (1.0 - std::exp(-t / 0.1)) * std::sin(2.0 * std::numbers::pi * swelling * t));
        }

        int judged = 0;
        const int right = namedFromOnset(x, newest, midiHz(keys[2]), &judged);
        QCOMPARE_GE(right, judged * 9 / 10);
    }

    // A note fading while two of its partials swell (a distorted string, a sample with
    // chorus): the swell shows as an onset over the note, but no string was struck, and
    // the partials that swell (the third and sixth) are not named as a note of their own.
    void swellingPartialsAreNoNewNote_data()
    {
        QTest::addColumn<double>("frequency");
        QTest::addColumn<double>("swell");   // seconds after the onset
        QTest::addColumn<double>("fading");  // per second, of the other partials

        QTest::newRow("G3") << 196.0 << 0.6 << 1.5;
        QTest::newRow("A2, later") << 110.0 << 0.9 << 1.2;
        QTest::newRow("D4") << 293.66 << 0.5 << 2.0;
    }

    void swellingPartialsAreNoNewNote()
    {
        QFETCH(double, frequency);
        QFETCH(double, swell);
        QFETCH(double, fading);

        const double level[] = {0.3, 0.15, 0.003, 0.08, 0.05, 0.001};
        const double swollen[] = {0.0, 0.0, 0.04, 0.0, 0.0, 0.015};
        const std::size_t onset = kWindow;
        std::vector<float> x(onset + std::size_t((swell + 0.6) * kRate), 0.0f);
        addHarmonics(x, onset, frequency, 6, [&](int h, double t) {
            const double rise = std::clamp((t - swell) / 0.02, 0.0, 1.0);
            return level[h - 1] * std::exp(-fading * t) + swollen[h - 1] * rise * std::exp(-(t - swell));
        });

        int judged = 0, named = 0;
        for (std::size_t end = kWindow; end <= x.size(); end += 512) {
            const PitchReading r = tracker.analyze(x.data() + end - kWindow, kWindow);
            if (end < onset + std::size_t(0.1 * kRate))
                continue;
            ++judged;
            if (r.frequency <= 0.0f)
                continue;
            ++named;
            QVERIFY2(semitonesOffOctaves(r.frequency, frequency) < 0.5,
                     qPrintable(QStringLiteral("%1 Hz at %2 ms").arg(r.frequency).arg(1000.0 * double(end - onset) / kRate)));
        }
        QCOMPARE_GE(named, judged * 9 / 10);
    }

    // Nearly pure high tones (harmonics played on the strings): one struck over two still
    // ringing a step or two below is named, though it brings almost no overtones.
    void namesPureToneStruckOverRingingOnes_data()
    {
        QTest::addColumn<double>("frequency");
        QTest::addColumn<double>("lower");
        QTest::addColumn<double>("upper");

        QTest::newRow("D6 over B5 and C#6") << 1174.66 << 987.77 << 1108.73;
        QTest::newRow("F#6 over D#6 and F6") << 1479.98 << 1244.51 << 1396.91;
        QTest::newRow("E6 over C#6 and D#6") << 1318.51 << 1108.73 << 1244.51;
    }

    void namesPureToneStruckOverRingingOnes()
    {
        QFETCH(double, frequency);
        QFETCH(double, lower);
        QFETCH(double, upper);

        const std::size_t onset = std::size_t(2.5 * kRate);
        std::vector<float> x(onset + std::size_t(1.2 * kRate), 0.0f);
        const auto pure = nearlyPure(0.5);
        addHarmonics(x, onset - std::size_t(0.5 * kRate), lower, 2, pure);
        addHarmonics(x, onset - std::size_t(0.5 * kRate), upper, 2, pure);
        addHarmonics(x, onset, frequency, 2, pure);

        int judged = 0;
        const int right = namedFromOnset(x, onset, frequency, &judged);
        QCOMPARE_GE(right, judged * 3 / 4);
    }

    // A mellow low string (its second harmonic at 15 % of its fundamental, as a jazz
    // guitar's neck pickup gives it) struck over two left ringing: the window's key
    // maximum, pulled by the ringing strings' partials near its harmonics, reads a period
    // a semitone off as clearly as one period explaining the window, while the power the
    // note added reads it at its own period. The note struck is named, the period next
    // to it is not.
    void mellowLowNoteStruckOverRingingOnes_data()
    {
        QTest::addColumn<double>("upper");  // level of the higher string ringing

        QTest::newRow("G4 as soft") << 0.2;
        QTest::newRow("G4 louder") << 0.35;
        QTest::newRow("G4 loudest") << 0.5;
    }

    void mellowLowNoteStruckOverRingingOnes()
    {
        QFETCH(double, upper);

        const std::size_t onset = kLastStrike;
        std::vector<float> x(onset + std::size_t(kRate), 0.0f);
        addHarmonics(x, kStrikes[0], midiHz(52), 8, plucked(0.2));  // E3
        addHarmonics(x, kStrikes[1], midiHz(67), 8, plucked(upper));  // G4
        addHarmonics(x, onset, midiHz(47), 3, [](int h, double t) {  // B2
            return (h == 1 ? 0.5 : h == 2 ? 0.075 : 0.0225) * std::exp(-1.2 * t);
        });

        int judged = 0, wrong = 0;
        const int right = namedFromOnset(x, onset, midiHz(47), &judged, &wrong);
        QCOMPARE(wrong, 0);
        QCOMPARE_GE(right, judged * 9 / 10);
    }

    // A tone above every note named (a harmonic high on the neck) struck over E2 and C#5
    // left ringing, at a harmonic of the one or the other: it names no note, and from
    // 100 ms after the strike on the older strings are not named over it either.
    void toneAboveRangeStruckOverRingingOnes_data()
    {
        QTest::addColumn<double>("frequency");
        QTest::addColumn<double>("level");  // against the ringing strings' 0.3

        QTest::newRow("B7") << 3951.07 << 0.4;
        QTest::newRow("B7, softer") << 3951.07 << 0.25;
        QTest::newRow("G#7") << 3322.44 << 0.4;
        QTest::newRow("G#7, softer") << 3322.44 << 0.25;
    }

    void toneAboveRangeStruckOverRingingOnes()
    {
        QFETCH(double, frequency);
        QFETCH(double, level);

        const QList<int> keys{40, 73, 0};  // E2, C#5 and the tone, which names no key
        std::vector<float> x(kLastStrike + std::size_t(kRate), 0.0f);
        addHarmonics(x, kStrikes[0], midiHz(keys[0]), 8, plucked(0.3));
        addHarmonics(x, kStrikes[1], midiHz(keys[1]), 2, nearlyPure(0.5));
        addHarmonics(x, kLastStrike, frequency, 1, [&](int, double t) { return level * std::exp(-0.5 * t); });

        int judged = 0, right = 0;
        newestNamedOverOlder(x, keys, kLastStrike, kLastStrike + std::size_t(0.1 * kRate), &right, &judged);
    }

    // A nearly pure tone struck a step from one still ringing, dying away faster: as the
    // two near each other in level they beat, and the NSDF peaks at a period between
    // them. The tone struck is named all the same.
    void namesPureToneBeatingWithRingingOne_data()
    {
        QTest::addColumn<double>("frequency");
        QTest::addColumn<double>("ringing");

        QTest::newRow("D6 under E6") << 1174.66 << 1318.51;
        QTest::newRow("C6 under D6") << 1046.5 << 1174.66;
        QTest::newRow("D#6 over C#6") << 1244.51 << 1108.73;
    }

    void namesPureToneBeatingWithRingingOne()
    {
        QFETCH(double, frequency);
        QFETCH(double, ringing);

        const std::size_t onset = std::size_t(2.0 * kRate);
        std::vector<float> x(onset + std::size_t(1.2 * kRate), 0.0f);
        addHarmonics(x, onset - std::size_t(kRate), ringing, 2, nearlyPure(0.5));
        addHarmonics(x, onset, frequency, 2, nearlyPure(2.0));

        int judged = 0;
        const int right = namedFromOnset(x, onset, frequency, &judged);
        QCOMPARE_GE(right, judged * 3 / 4);
    }

    // A note dying away in pink noise as loud as its first tenth of a second (a fan or a
    // room under a soft note): it is named as long as its partials stand out of the noise
    // between them, and no other note is named meanwhile.
    void namesNoteFadingIntoNoise_data()
    {
        QTest::addColumn<double>("frequency");
        QTest::addColumn<double>("snr");  // dB, against the note's first 100 ms
        QTest::addColumn<double>("twelfthBelow");  // level of a tone at a third of the note
        QTest::addColumn<int>("minRight");
        QTest::addColumn<int>("maxWrong");

        // Of the 272 analyses from 100 ms on.
        QTest::newRow("G3, 5 dB") << 196.0 << 5.0 << 0.0 << 262 << 3;
        // In noise as loud as the note, its period reads short of the bar the cleared noise
        // raises, but it (or its octave) is picked window after window where the noise's
        // peaks wander.
        QTest::newRow("E4, 0 dB") << 329.63 << 0.0 << 0.0 << 174 << 5;
        QTest::newRow("E5, 0 dB") << 659.26 << 0.0 << 0.0 << 174 << 14;
        // Under noise louder than the note, a whole fraction of its period that reads too
        // unclear to be named does not displace it.
        QTest::newRow("C4, -3 dB") << 261.63 << -3.0 << 0.0 << 75 << 10;
        // A tone a twelfth below sounding along with the note (some nylon strings' high
        // notes carry one): the note's own period still carries most of the harmonics of
        // the period the two share.
        QTest::newRow("C5 over its twelfth below, 10 dB") << 523.25 << 10.0 << 0.1 << 240 << 30;
    }

    void namesNoteFadingIntoNoise()
    {
        QFETCH(double, frequency);
        QFETCH(double, snr);
        QFETCH(double, twelfthBelow);
        QFETCH(int, minRight);
        QFETCH(int, maxWrong);

        const std::size_t onset = 2 * kWindow;
        std::vector<float> x(onset + std::size_t(3.0 * kRate), 0.0f);
        addHarmonics(x, onset, frequency, 8,
                     [](int h, double t) { return 0.3 / h * std::exp(-0.3 * (1.0 + 0.3 * h) * t); });
        if (twelfthBelow > 0.0)
            addHarmonics(x, onset, frequency / 3.0, 1, [&](int, double t) { return twelfthBelow * std::exp(-0.5 * t); });
        addPinkNoiseBelow(x, onset, snr, 11);

        int right = 0, wrong = 0;
        for (std::size_t end = kWindow; end <= x.size(); end += 512) {
            const PitchReading r = tracker.analyze(x.data() + end - kWindow, kWindow);
            if (end < onset + std::size_t(0.1 * kRate) || r.frequency <= 0.0f) {
                QVERIFY2(end >= onset || r.frequency <= 0.0f, "noise alone named");
                continue;
            }
            ++(semitonesOffOctaves(r.frequency, frequency) < 0.5 ? right : wrong);
        }
        QCOMPARE_LE(wrong, maxWrong);
        QCOMPARE_GE(right, minRight);
    }

    // A note dying away into pink noise 5 dB below its start. Once the note has faded,
    // noise bins rising out of a null are no onset: no other note is named after them.
    void noiseRiseIsNoOnset_data()
    {
        QTest::addColumn<double>("frequency");
        QTest::addColumn<double>("drive");  // of a tanh clipper, 0 for none
        QTest::addColumn<int>("maxWrong");  // over four noise seeds, of about 800 names

        QTest::newRow("A3") << 220.0 << 0.0 << 1;
        QTest::newRow("G4, overdriven") << 392.0 << 3.0 << 8;
    }

    void noiseRiseIsNoOnset()
    {
        QFETCH(double, frequency);
        QFETCH(double, drive);
        QFETCH(int, maxWrong);

        const std::size_t onset = 2 * kWindow;
        std::vector<float> note(onset + std::size_t(3.0 * kRate), 0.0f);
        addHarmonics(note, onset, frequency, 12, plucked(0.3));
        if (drive > 0.0) {
            for (float &v : note)
                v = float(std::tanh(drive * v) / drive);
        }

        int wrong = 0;
        for (unsigned seed = 1; seed <= 4; ++seed) {
            std::vector<float> x = note;
            addPinkNoiseBelow(x, onset, 5.0, seed);
            tracker.reset();
            for (std::size_t end = kWindow; end <= x.size(); end += 512) {
                const PitchReading r = tracker.analyze(x.data() + end - kWindow, kWindow);
                if (end >= onset + std::size_t(0.1 * kRate) && r.frequency > 0.0f)
                    wrong += semitonesOffOctaves(r.frequency, frequency) >= 0.5;
            }
        }
        QCOMPARE_LE(wrong, maxWrong);
    }

    // A guitar tuned as a whole sharp of A440: its strings' attacks, sharper still, are
    // named as the strings' notes once the notes held have shown how it is tuned.
    void guitarTunedSharpIsNamedAtAttacks_data()
    {
        QTest::addColumn<double>("tuning");  // cents
        QTest::addColumn<QList<int>>("keys");

        QTest::newRow("+30 cents, low strings") << 30.0 << QList<int>{45, 40, 43, 47, 41, 44};
        QTest::newRow("+30 cents, high strings") << 30.0 << QList<int>{64, 69, 62, 71, 66, 60};
        QTest::newRow("+40 cents") << 40.0 << QList<int>{52, 57, 48, 55, 50, 59};
    }

    void guitarTunedSharpIsNamedAtAttacks()
    {
        QFETCH(double, tuning);
        QFETCH(QList<int>, keys);

        // A note every two seconds; the attacks of the last three are judged from 30 ms on
        // (the first analyses read a period or two of the string over the one before it).
        const auto every = std::size_t(2.0 * kRate);
        std::vector<float> x(kWindow + every * std::size_t(keys.size()), 0.0f);
        for (qsizetype i = 0; i < keys.size(); ++i) {
            const double f = midiHz(keys[i]) * std::pow(2.0, tuning / 1200.0);
            addSharpAttackPluck(x, kWindow + every * std::size_t(i), f, 35.0);
        }

        PitchTracker guitar{kRate, kWindow};
        int named = 0;
        float settled = 0.0f;
        for (std::size_t end = kWindow + 512; end <= x.size(); end += 512) {
            const PitchReading r = guitar.analyze(x.data() + end - kWindow, kWindow);
            if (r.frequency > 0.0f)
                settled = r.frequency;
            const std::size_t note = std::min<std::size_t>((end - kWindow - 1) / every, keys.size() - 1);
            const std::size_t sinceOnset = end - kWindow - every * note;
            if (note + 3 < std::size_t(keys.size()) || sinceOnset < std::size_t(0.03 * kRate) ||
                sinceOnset > std::size_t(0.25 * kRate) || r.frequency <= 0.0f)
                continue;
            ++named;
            QVERIFY2((nearestKey(r.frequency) - keys[note]) % 12 == 0,
                     qPrintable(QStringLiteral("%1 Hz for MIDI %2 at %3 ms")
                                    .arg(r.frequency).arg(keys[note]).arg(1000.0 * double(sinceOnset) / kRate)));
        }
        QCOMPARE_GE(named, 3 * 15);
        // The last note, settled, is given as the guitar would sound tuned to A440.
        QCOMPARE_LT(std::fabs(cents(settled, midiHz(keys.back()))), 8.0);
    }

    // A guitar tuned a little off is still named by its nearest note.
    void detunedNoteNamesNearest_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<double>("detune");  // cents

        for (int key : {40, 45, 52, 59, 64, 76, 88}) {
            for (double detune : {-30.0, 30.0})
                QTest::addRow("MIDI %d %+g cents", key, detune) << key << detune;
        }
    }

    void detunedNoteNamesNearest()
    {
        QFETCH(int, key);
        QFETCH(double, detune);

        const double f = midiHz(key) * std::pow(2.0, detune / 1200.0);
        std::vector<float> x(kWindow, 0.0f);
        addPluck(x, f, 0.3, 0.5, 1.0);
        const PitchReading r = analyze(x);
        QVERIFY2(r.frequency > 0.0f, "no pitch found");
        QCOMPARE_LT(std::fabs(cents(r.frequency, f)), 5.0);
        QCOMPARE(nearestKey(r.frequency), long(key));
    }

    void otherSampleRates_data()
    {
        QTest::addColumn<double>("rate");
        QTest::newRow("44.1 kHz") << 44100.0;
        QTest::newRow("96 kHz") << 96000.0;
    }

    void otherSampleRates()
    {
        QFETCH(double, rate);

        PitchTracker other(rate, kWindow);
        for (double f : {77.78, 1318.51}) {
            std::vector<float> x(kWindow);
            for (std::size_t i = 0; i < kWindow; ++i)
                x[i] = float(0.3 * std::sin(2.0 * std::numbers::pi * f * double(i) / rate));
            QCOMPARE_LT(std::fabs(cents(other.analyze(x).frequency, f)), 5.0);
        }
    }
};

QTEST_APPLESS_MAIN(TestPitchTracker)
#include "tst_pitchtracker.moc"
