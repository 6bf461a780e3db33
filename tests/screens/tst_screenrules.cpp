/*
 * Checks the display rules in ScreenRules and the two timed sequences from Sequences.h against
 * fixed expectations. Each slot ending in _data fills a table, and Qt Test runs the slot of the
 * same name once per row, reading the columns back by name with QFETCH. The sequence tests run in
 * real time: they record signals while the event loop turns and compare elapsed milliseconds with
 * a tolerance, so the loop has to keep running while they wait.
 */
#include "GameResults.h"
#include "ScreenRules.h"
#include "Sequences.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

class TestScreenRules : public QObject {
    Q_OBJECT

private slots:
    void percentage_data();
    void percentage();
    void missedNoteLines();
    void waveAmplitude_data();
    void waveAmplitude();
    void waveWavelength_data();
    void waveWavelength();
    void countdownSteps_data();
    void countdownSteps();
    void starsFollowEachOther();
};

void TestScreenRules::percentage_data()
{
    QTest::addColumn<qint64>("score");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<qint64>("percent");

    QTest::newRow("perfect") << qint64(20) << qint64(20) << qint64(100);
    QTest::newRow("17 of 20") << qint64(17) << qint64(20) << qint64(85);
    // 2 * 100 / 3 is 66.67, and the expected 66 shows that the fraction is dropped, not rounded to
    // 67.
    QTest::newRow("2 of 3 truncates") << qint64(2) << qint64(3) << qint64(66);
    QTest::newRow("none hit") << qint64(0) << qint64(50) << qint64(0);
    QTest::newRow("no notes at all") << qint64(0) << qint64(0) << qint64(0);
    // Multiplying this score by 100 would overflow qint64, so the rule has to return the ceiling
    // of 9e18 instead of a wrapped number.
    QTest::newRow("beyond any game") << std::numeric_limits<qint64>::max() << qint64(1) << qint64(9'000'000'000'000'000'000);
}

void TestScreenRules::percentage()
{
    QFETCH(qint64, score);
    QFETCH(qint64, total);
    QFETCH(qint64, percent);
    QCOMPARE(ScreenRules::scorePercentage(score, total), percent);
}

void TestScreenRules::missedNoteLines()
{
    GameResults results;
    QCOMPARE(ScreenRules::missedNoteLines(results), QStringList());

    results.missedNotesByString[u"High E"_s] = {u"E"_s};
    results.missedNotesByString[u"A"_s] = {u"G"_s, u"C♯"_s, u"A"_s, u"B"_s, u"A♯"_s};
    results.missedNotesByString[u"Low E"_s] = {u"F"_s};
    results.missedNotesByString[u"D"_s] = {};
    // Lines run from the low string to the high one, neither in insertion order nor in key order,
    // which would put "A" first. The D string has an entry without notes and still gets a line,
    // ending after the colon and space.
    const QStringList expected{
        u"Low E String: F"_s,
        u"A String: A, A♯, B, C♯, G"_s, // code-point order: A♯ after A, before B
        u"D String: "_s,
        u"High E String: E"_s,
    };
    QCOMPARE(ScreenRules::missedNoteLines(results), expected);
}

void TestScreenRules::waveAmplitude_data()
{
    QTest::addColumn<float>("amplitude");
    QTest::addColumn<float>("threshold");
    QTest::addColumn<double>("height");
    QTest::addColumn<bool>("tablet");
    QTest::addColumn<double>("expected");

    // The threshold itself counts as quiet; only an amplitude strictly above it raises the wave.
    QTest::newRow("at the threshold: flat") << 0.09f << 0.09f << 600.0 << false << 0.0;
    // nextafter gives the smallest float above 0.02. The gain alone would make about 0.02 * 300 =
    // 6, which is lifted to the minimum of 20.
    QTest::newRow("just above a quiet room's: at least 20") << std::nextafter(0.02f, 1.0f) << 0.02f << 600.0 << false
                                                            << 20.0;
    // 0.2 * 300 = 60 lies between the minimum 20 and the cap 600 / 8 = 75, so the bare gain shows.
    // The expectation starts from double(0.2f) because 0.2 as a double differs by more than
    // QCOMPARE tolerates.
    QTest::newRow("phone gain") << 0.2f << 0.09f << 600.0 << false << double(0.2f) * 300.0;
    QTest::newRow("tablet gain") << 0.12f << 0.09f << 900.0 << true << double(0.12f) * 500.0;
    QTest::newRow("loud: an eighth of the area") << 1.0f << 0.09f << 600.0 << false << 75.0;
    // The cap is 80 / 8 = 10, below the minimum of 20. The cap has to be applied last, or the wave
    // would outgrow its area.
    QTest::newRow("small area: an eighth even below 20") << 1.0f << 0.09f << 80.0 << false << 10.0;
    QTest::newRow("not a number: flat") << std::numeric_limits<float>::quiet_NaN() << 0.09f << 600.0 << false << 0.0;
}

void TestScreenRules::waveAmplitude()
{
    QFETCH(float, amplitude);
    QFETCH(float, threshold);
    QFETCH(double, height);
    QFETCH(bool, tablet);
    QFETCH(double, expected);
    QCOMPARE(ScreenRules::waveAmplitude(amplitude, threshold, height, tablet), expected);
}

void TestScreenRules::waveWavelength_data()
{
    QTest::addColumn<float>("frequency");
    QTest::addColumn<double>("expected");

    QTest::newRow("silence") << 0.0f << 10.0;
    QTest::newRow("half a hertz: still the floor") << 0.5f << 10.0; // 20 ln 1.5 is below 10
    QTest::newRow("1 Hz") << 1.0f << 20.0 * std::log(2.0);
    QTest::newRow("rising") << 50.0f << 20.0 * std::log(51.0);
    // 20 * ln(e^5) = 100, the exact point where the curve meets the cap.
    QTest::newRow("cap at e^5 - 1") << float(std::exp(5.0) - 1.0) << 100.0;
    QTest::newRow("above the cap") << 1000.0f << 100.0;
    QTest::newRow("not a number") << std::numeric_limits<float>::quiet_NaN() << 10.0;
    QTest::newRow("negative") << -5.0f << 10.0;
}

void TestScreenRules::waveWavelength()
{
    QFETCH(float, frequency);
    QFETCH(double, expected);
    // An absolute tolerance is used because rounding e^5 - 1 to float shifts the logarithm by more
    // than QCOMPARE's relative tolerance for doubles.
    QVERIFY(std::abs(ScreenRules::waveWavelength(frequency) - expected) < 1e-4);
}

void TestScreenRules::countdownSteps_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<QList<int>>("shown");

    QTest::newRow("from 3") << 3 << QList<int>{3, 2, 1};
    QTest::newRow("from 1") << 1 << QList<int>{1};
    QTest::newRow("from 0: nothing, ends at the first second") << 0 << QList<int>{0};
}

void TestScreenRules::countdownSteps()
{
    QFETCH(int, start);
    QFETCH(QList<int>, shown);

    CountdownSequence countdown;
    QSignalSpy finished(&countdown, &CountdownSequence::finished);
    QList<int> seen;
    QElapsedTimer clock;
    countdown.restart(start);
    clock.start();
    // The first number is taken by hand and the connection made afterwards, so a change signalled
    // inside restart() is not recorded twice.
    seen.append(countdown.number());
    connect(&countdown, &CountdownSequence::numberChanged, this, [&] { seen.append(countdown.number()); });
    QVERIFY(finished.wait(5000));
    QCOMPARE(seen, shown);
    // Every number stays for a full step, the last one too: 3, 2, 1 takes three steps. Starting
    // from 0 still takes one.
    const qint64 expectedMs = qint64(std::max<qsizetype>(shown.size(), 1)) * CountdownSequence::stepMs;
    QVERIFY2(std::abs(clock.elapsed() - expectedMs) < 400, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(!countdown.running());
}

void TestScreenRules::starsFollowEachOther()
{
    StarSequence stars;
    QList<qint64> times;
    QElapsedTimer clock;
    connect(&stars, &StarSequence::shownChanged, this, [&] { times.append(clock.elapsed()); });
    clock.start();
    stars.restart();
    QTRY_COMPARE_WITH_TIMEOUT(stars.shown(), 3, 3000);
    QCOMPARE(times.size(), 3);
    // The first star comes after 100 ms and the others 500 ms apart. The tolerance of 250 ms is
    // half that gap, so a star cannot pass in its neighbour's place.
    const QList<qint64> expected{100, 600, 1100};
    for (int i = 0; i < 3; ++i)
        QVERIFY2(std::abs(times[i] - expected[i]) < 250, qPrintable(QString::number(times[i])));

    // A new card starts with no stars.
    stars.restart();
    // Read before the event loop turns again, so restart() itself has to clear the stars.
    QCOMPARE(stars.shown(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(stars.shown(), 1, 1000);
}

QTEST_GUILESS_MAIN(TestScreenRules)
#include "tst_screenrules.moc"
