/*
 * Pins down how a frequency becomes a named, coloured note and how guitar strings map to lanes. A
 * reading is folded by whole octaves into the range 123.47 to 261.63 Hz, then named after the
 * nearest note in a table, one semitone higher when the guitar is in E-flat tuning. The remaining
 * tests cover the note's starting fields, the colour names, the lane positions and the raw names
 * of the strings.
 */
#include "GuitarString.h"
#include "MusicalNote.h"
#include "NoteNames.h"
#include "Palette.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestNotes : public QObject {
    Q_OBJECT

private slots:
    void namingFromFrequency_data();
    void namingFromFrequency();
    void fieldsAtCreation();
    void colours_data();
    void colours();
    void lanePositions_data();
    void lanePositions();
    void guitarStringFromRawValue_data();
    void guitarStringFromRawValue();
    void foldingNeverHangs();
};

void TestNotes::namingFromFrequency_data()
{
    QTest::addColumn<float>("frequency");
    QTest::addColumn<bool>("isEbTuning");
    QTest::addColumn<float>("folded");
    QTest::addColumn<qint64>("octave");
    QTest::addColumn<QString>("sharp");
    QTest::addColumn<QString>("flat");

    // Octave 4 is the range itself, and each doubling takes one off: 82.41 Hz doubles once to
    // 164.82, giving octave 3.
    QTest::newRow("low E") << 82.41f << false << 164.82f << qint64(3) << u"E"_s << u"E"_s;
    QTest::newRow("A2") << 110.0f << false << 220.0f << qint64(3) << u"A"_s << u"A"_s;
    QTest::newRow("A4") << 440.0f << false << 220.0f << qint64(5) << u"A"_s << u"A"_s;
    // Each halving adds one to the octave: 1000 to 500 to 250 is two halvings, so 4 becomes 6. The
    // nearest note to 250 Hz is B at 246.94.
    QTest::newRow("1000 Hz") << 1000.0f << false << 250.0f << qint64(6) << u"B"_s << u"B"_s;
    QTest::newRow("100 Hz") << 100.0f << false << 200.0f << qint64(3) << u"G"_s << u"G"_s;
    // Both bounds belong to the range, so these values are not folded. The range is slightly wider
    // than an octave, which is why 261.64 halves to 130.82 and still lands above the lower bound.
    QTest::newRow("upper bound stays") << 261.63f << false << 261.63f << qint64(4) << u"C"_s << u"C"_s;
    QTest::newRow("just above upper bound") << 261.64f << false << 130.82f << qint64(5) << u"C"_s << u"C"_s;
    QTest::newRow("lower bound stays") << 123.47f << false << 123.47f << qint64(4) << u"B"_s << u"B"_s;
    QTest::newRow("just below lower bound") << 123.46f << false << 246.92f << qint64(3) << u"B"_s << u"B"_s;
    // F♯ at 185.00 Hz and G at 196.00 Hz are both 5.5 Hz away; the tie goes to the lower note.
    QTest::newRow("midpoint takes lower") << 190.5f << false << 190.5f << qint64(4) << u"F♯"_s << u"G♭"_s;
    QTest::newRow("E-flat low E, standard") << 77.78f << false << 155.56f << qint64(3) << u"D♯"_s << u"E♭"_s;
    // Same folded frequency as the row before, but named a semitone up: the tuning changes the
    // names and leaves the frequency and octave alone.
    QTest::newRow("E-flat low E, E-flat tuning") << 77.78f << true << 155.56f << qint64(3) << u"E"_s << u"E"_s;
    // B is the last name of the scale, so the shift has to wrap round to C; the octave stays 4 all
    // the same.
    QTest::newRow("E-flat wraps B to C") << 246.94f << true << 246.94f << qint64(4) << u"C"_s << u"C"_s;
    QTest::newRow("E-flat shifts flats") << 138.59f << true << 138.59f << qint64(4) << u"D"_s << u"D"_s;
    QTest::newRow("E-flat sharp to sharp") << 146.83f << true << 146.83f << qint64(4) << u"D♯"_s << u"E♭"_s;
}

void TestNotes::namingFromFrequency()
{
    QFETCH(float, frequency);
    QFETCH(bool, isEbTuning);
    QFETCH(float, folded);
    QFETCH(qint64, octave);
    QFETCH(QString, sharp);
    QFETCH(QString, flat);

    const MusicalNote note(frequency, QDateTime::currentDateTime(), isEbTuning);
    // QCOMPARE compares floats with a small relative tolerance, so rounding in the folding does
    // not fail a row.
    QCOMPARE(note.adjustedFrequency, folded);
    QCOMPARE(note.octave, octave);
    QCOMPARE(note.noteNameSharp, sharp);
    QCOMPARE(note.noteNameFlat, flat);
    QCOMPARE(note.frequency, frequency);
}

void TestNotes::fieldsAtCreation()
{
    const QDateTime now(QDate(2026, 3, 1), QTime(12, 0));
    const MusicalNote note(220.0f, now, false);
    QCOMPARE(note.timeSpawned, now);
    QCOMPARE(note.ypos, 10.0);
    QCOMPARE(note.maxYpos, 100.0);
    QVERIFY(!note.wasPlayed);
    QVERIFY(!note.isReady);

    // The table runs from B to the C thirteen semitones above, so the two range bounds are its
    // first and last entries, 0 and 13.
    QCOMPARE(nearestNoteIndex(261.63f), 13);
    QCOMPARE(nearestNoteIndex(123.47f), 0);
    QCOMPARE(flatToSharp().value(u"B♭"_s), u"A♯"_s);
    QCOMPARE(flatToSharp().size(), 5);
}

void TestNotes::colours_data()
{
    QTest::addColumn<QString>("sharpName");
    QTest::addColumn<QString>("colour");
    QTest::newRow("C") << u"C"_s << u"vibRed"_s;
    QTest::newRow("C sharp") << u"C♯"_s << u"vibOrange"_s;
    QTest::newRow("E") << u"E"_s << u"vibBlue"_s;
    QTest::newRow("A") << u"A"_s << u"vibHotPink"_s;
    QTest::newRow("B") << u"B"_s << u"vibBlueBackground"_s;
    // Names that are not keys get the same colour as A. Lookups therefore need the sharp spelling:
    // D♭ falls back although C♯ has a colour.
    QTest::newRow("outside the table") << u"H"_s << u"vibHotPink"_s;
    QTest::newRow("flat spelling is not a key") << u"D♭"_s << u"vibHotPink"_s;
}

void TestNotes::colours()
{
    QFETCH(QString, sharpName);
    QFETCH(QString, colour);
    QCOMPARE(Palette::noteColorName(sharpName), colour);
    // The name must also resolve to a colour value, fallback included.
    QVERIFY(!Palette::hexValue(colour).isEmpty());
}

void TestNotes::lanePositions_data()
{
    QTest::addColumn<bool>("isTablet");
    QTest::addColumn<double>("width");
    QTest::addColumn<QList<double>>("expected");
    // Lanes are evenly spaced and centred: at width 400 they start at 64 and step by 54.4, and the
    // last, at 336, leaves 64 on the right.
    QTest::newRow("phone") << false << 400.0 << QList<double>{64, 118.4, 172.8, 227.2, 281.6, 336};
    QTest::newRow("tablet") << true << 1000.0 << QList<double>{210, 326, 442, 558, 674, 790};
}

void TestNotes::lanePositions()
{
    QFETCH(bool, isTablet);
    QFETCH(double, width);
    QFETCH(QList<double>, expected);
    for (size_t i = 0; i < allGuitarStrings.size(); ++i)
        QCOMPARE(xPosition(allGuitarStrings[i], width, isTablet), expected[qsizetype(i)]);
}

void TestNotes::guitarStringFromRawValue_data()
{
    QTest::addColumn<QString>("raw");
    QTest::addColumn<int>("lane"); // -1: none
    QTest::newRow("Low E") << u"Low E"_s << 0;
    QTest::newRow("A") << u"A"_s << 1;
    QTest::newRow("D") << u"D"_s << 2;
    QTest::newRow("G") << u"G"_s << 3;
    QTest::newRow("B") << u"B"_s << 4;
    QTest::newRow("High E") << u"High E"_s << 5;
    QTest::newRow("lower case") << u"low e"_s << -1;
    // There are two E strings, so a bare E names neither.
    QTest::newRow("single letter") << u"E"_s << -1;
    QTest::newRow("empty") << QString() << -1;
}

void TestNotes::guitarStringFromRawValue()
{
    QFETCH(QString, raw);
    QFETCH(int, lane);
    // The leading :: is needed because the test method of the same name hides the free function.
    const auto string = ::guitarStringFromRawValue(raw);
    QCOMPARE(string.has_value(), lane >= 0);
    if (string) {
        QCOMPARE(laneIndex(*string), lane);
        // Converting back must give the original text, so the two functions stay inverses.
        QCOMPARE(rawValue(*string), raw);
    }
}

void TestNotes::foldingNeverHangs()
{
    // Values no microphone reading reaches must still return.
    QCOMPARE(foldToReferenceOctave(1e30f) <= 261.63f, true);
    // The tiny value needs over a hundred doublings, so the folding must not give up early.
    QCOMPARE(foldToReferenceOctave(1e-30f) >= 123.47f, true);
    // Halving infinity gives infinity and doubling zero gives zero, so neither can ever reach the
    // range; both have to come back unchanged.
    QVERIFY(std::isinf(foldToReferenceOctave(std::numeric_limits<float>::infinity())));
    QCOMPARE(foldToReferenceOctave(0.0f), 0.0f);
}

QTEST_APPLESS_MAIN(TestNotes)
#include "tst_notes.moc"
