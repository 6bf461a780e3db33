/*
 * Checks which achievement ids one finished game earns from its score, note count, speed and
 * practice streak. Each row feeds the free function achievementsEarned and lists the expected ids
 * in order. The rows sit on and just beside each threshold, because speed and streak count on
 * exact values.
 */
#include "Achievement.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestAchievement : public QObject {
    Q_OBJECT

private slots:
    void achievementsEarned_data();
    void achievementsEarned();
};

void TestAchievement::achievementsEarned_data()
{
    QTest::addColumn<qint64>("score");
    QTest::addColumn<qint64>("totalNotes");
    QTest::addColumn<double>("speed");
    QTest::addColumn<qint64>("streak");
    QTest::addColumn<QStringList>("ids");

    QTest::newRow("perfect at the fastest speed") << qint64(20) << qint64(20) << 1.5 << qint64(1)
                                                  << QStringList{u"perfect_game"_s, u"top_speed"_s};
    // Top speed needs both conditions: this row is perfect but not at 1.5, and the next is at 1.5
    // but scores 19 of 20.
    QTest::newRow("perfect at 2.0") << qint64(50) << qint64(50) << 2.0 << qint64(1) << QStringList{u"perfect_game"_s};
    QTest::newRow("one miss at 1.5") << qint64(19) << qint64(20) << 1.5 << qint64(2) << QStringList{};
    QTest::newRow("perfect on the 7th day") << qint64(20) << qint64(20) << 4.0 << qint64(7)
                                            << QStringList{u"perfect_game"_s, u"7d_streak"_s};
    // Day 30 earns its own id alone, without those for 3 and 7 days.
    QTest::newRow("everything at once") << qint64(100) << qint64(100) << 1.5 << qint64(30)
                                        << QStringList{u"perfect_game"_s, u"top_speed"_s, u"30d_streak"_s};
    // Streak ids do not depend on the score, so 0 of 20 still earns one.
    QTest::newRow("3 days") << qint64(0) << qint64(20) << 4.0 << qint64(3) << QStringList{u"3d_streak"_s};
    QTest::newRow("past 3 days") << qint64(0) << qint64(20) << 4.0 << qint64(4) << QStringList{};
    QTest::newRow("past 7 days") << qint64(0) << qint64(20) << 4.0 << qint64(8) << QStringList{};
    QTest::newRow("a day short of 30") << qint64(0) << qint64(20) << 4.0 << qint64(29) << QStringList{};
    QTest::newRow("past 30 days") << qint64(0) << qint64(20) << 4.0 << qint64(31) << QStringList{};
}

void TestAchievement::achievementsEarned()
{
    QFETCH(qint64, score);
    QFETCH(qint64, totalNotes);
    QFETCH(double, speed);
    QFETCH(qint64, streak);
    QFETCH(QStringList, ids);

    // List comparison is order-sensitive, so the sequence of ids is part of the contract.
    QCOMPARE(::achievementsEarned(score, totalNotes, speed, streak), ids);
}

QTEST_APPLESS_MAIN(TestAchievement)
#include "tst_achievement.moc"
