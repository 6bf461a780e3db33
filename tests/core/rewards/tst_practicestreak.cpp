/*
 * Checks how a finished game changes the practice streak when days are counted by the calendar
 * instead of by elapsed hours. Each row gives the old streak, the last day played and the current
 * time; the function under test returns the new streak with that day's midnight as the last date.
 * Daylight-saving changes, other time zones and odd clocks supply the hard cases. The process time
 * zone must be fixed before the rows are built.
 */
#include "PracticeStreak.h"

#include <QTest>
#include <QTimeZone>

namespace {

QDateTime local(int y, int mo, int d, int h = 0, int mi = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi));
}

QDateTime newYork(int y, int mo, int d, int h = 0, int mi = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi), QTimeZone("America/New_York"));
}

} // namespace

// Runs with the local time zone set to Europe/Berlin (see main), where
// 29 March 2026 has 23 hours and 25 October 2026 has 25.
class TestPracticeStreak : public QObject {
    Q_OBJECT

private slots:
    void streakAfterGame_data();
    void streakAfterGame();
};

void TestPracticeStreak::streakAfterGame_data()
{
    QTest::addColumn<qint64>("streak");
    QTest::addColumn<QDateTime>("lastPlayed"); // invalid: never played
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<qint64>("expectedStreak");
    QTest::addColumn<QDateTime>("expectedLastPlayed");

    // A default-constructed QDateTime is null, which the test turns into an empty optional.
    const QDateTime never;
    QTest::newRow("first game ever") << qint64(0) << never << local(2026, 12, 13, 18) << qint64(1)
                                     << local(2026, 12, 13);
    QTest::newRow("the next day") << qint64(2) << local(2026, 12, 12) << local(2026, 12, 13, 9) << qint64(3)
                                  << local(2026, 12, 13);
    QTest::newRow("again the same day") << qint64(3) << local(2026, 12, 13) << local(2026, 12, 13, 22) << qint64(3)
                                        << local(2026, 12, 13);
    // The stored date is always a midnight, so the game at 23:59 appears here as 12 December
    // 00:00.
    QTest::newRow("23:59 then 00:01") << qint64(4) << local(2026, 12, 12) << local(2026, 12, 13, 0, 1) << qint64(5)
                                      << local(2026, 12, 13);
    // From the 11th to the 13th is two days, so the streak restarts at 1, not 0: today's game
    // counts.
    QTest::newRow("a day left out") << qint64(9) << local(2026, 12, 11) << local(2026, 12, 13, 12) << qint64(1)
                                    << local(2026, 12, 13);
    // A last date in the future neither extends nor resets the streak, but it is moved back to
    // today.
    QTest::newRow("clock set back a day") << qint64(6) << local(2026, 12, 14) << local(2026, 12, 13, 12)
                                          << qint64(6) << local(2026, 12, 13);
    QTest::newRow("new year") << qint64(1) << local(2026, 12, 31) << local(2027, 1, 1, 8) << qint64(2)
                              << local(2027, 1, 1);
    // 23 h 0.5 min after the last midnight, yet the next calendar day.
    QTest::newRow("after the 23-hour day") << qint64(1) << local(2026, 3, 29) << local(2026, 3, 30, 0, 0).addSecs(30)
                                           << qint64(2) << local(2026, 3, 30);
    // 24 h 59 min after the last midnight, yet the same calendar day.
    QTest::newRow("within the 25-hour day") << qint64(1) << local(2026, 10, 25) << local(2026, 10, 25, 23, 59)
                                            << qint64(1) << local(2026, 10, 25);
    // Stored dates come back with their own UTC offset.
    QTest::newRow("stored as UTC") << qint64(2) << local(2026, 6, 1).toUTC() << local(2026, 6, 2, 0, 30) << qint64(3)
                                   << local(2026, 6, 2);
    // The days are those of the zone that `now` carries, not of the system: in New York, 8 March
    // 2026 is the 23-hour day.
    QTest::newRow("clock in another zone, 23-hour day")
        << qint64(1) << newYork(2026, 3, 8) << newYork(2026, 3, 9, 0, 0).addSecs(30) << qint64(2)
        << newYork(2026, 3, 9);
    // Month 13 makes the date invalid. The streak is kept at 4 and the date is replaced with a
    // usable one.
    QTest::newRow("unusable last date") << qint64(4) << QDateTime(QDate(2026, 13, 1), QTime(0, 0))
                                        << local(2026, 12, 13) << qint64(4) << local(2026, 12, 13);
}

void TestPracticeStreak::streakAfterGame()
{
    QFETCH(qint64, streak);
    QFETCH(QDateTime, lastPlayed);
    QFETCH(QDateTime, now);
    QFETCH(qint64, expectedStreak);
    QFETCH(QDateTime, expectedLastPlayed);

    // Tests isNull, not isValid: the month-13 value still has a time, so it is not null and
    // reaches the function as a present but invalid date.
    const std::optional<QDateTime> last = lastPlayed.isNull() ? std::nullopt : std::optional(lastPlayed);
    const PracticeStreak after = ::streakAfterGame({streak, last}, now);
    QCOMPARE(after.currentStreak, expectedStreak);
    QVERIFY(after.lastPlayedDate);
    QCOMPARE(*after.lastPlayedDate, expectedLastPlayed);
    // QDateTime equality compares moments, so a result left in UTC would pass the line above; this
    // one catches it.
    QCOMPARE(after.lastPlayedDate->timeSpec(), now.timeSpec());
}

int main(int argc, char* argv[])
{
    // Comes before any local time is worked out. The rows are built inside qExec, so local()
    // already means Berlin time there.
    qputenv("TZ", "Europe/Berlin");
    QCoreApplication app(argc, argv);
    TestPracticeStreak test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_practicestreak.moc"
