#include "PitchTracker.h"

#include <QList>
#include <QTest>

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

} // namespace

class TestPitchTracker : public QObject {
    Q_OBJECT

    PitchTracker tracker{kRate, kWindow};

    PitchReading analyze(const std::vector<float> &x) { return tracker.analyze(x.data(), x.size()); }

private slots:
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

    void whiteNoiseHasNoPitch_data()
    {
        QTest::addColumn<float>("level");
        QTest::newRow("quiet") << 0.005f;
        QTest::newRow("playing level") << 0.1f;
        QTest::newRow("loud") << 0.5f;
    }

    void whiteNoiseHasNoPitch()
    {
        QFETCH(float, level);

        std::mt19937 rng(1234);
        std::normal_distribution<float> gauss(0.0f, level);
        std::vector<float> x(kWindow * 16);
        for (float &v : x)
            v = gauss(rng);

        int named = 0;
        const std::size_t hop = 1024;
        const int windows = int((x.size() - kWindow) / hop) + 1;
        for (int w = 0; w < windows; ++w) {
            const PitchReading r = tracker.analyze(x.data() + std::size_t(w) * hop, kWindow);
            named += r.frequency > 0.0f;
            QCOMPARE_LT(std::fabs(r.amplitude - level), 0.05f * level);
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
    void findsNoteFillingEndOfWindow_data()
    {
        QTest::addColumn<double>("frequency");
        QTest::addColumn<int>("soundingFrames");

        QTest::newRow("E2 in last 1200") << 82.41 << 1200;
        QTest::newRow("A3 in last 800") << 220.0 << 800;
        QTest::newRow("E5 in last 500") << 659.26 << 500;
    }

    void findsNoteFillingEndOfWindow()
    {
        QFETCH(double, frequency);
        QFETCH(int, soundingFrames);

        std::vector<float> x(kWindow, 0.0f);
        const std::vector<float> note = tone(frequency, {0.2, 0.15, 0.1, 0.05}, std::size_t(soundingFrames));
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
