/*
 * Tests NotificationManager together with a real LocalNotificationCenter, replacing only the clock
 * and the presenter with fakes. A test sets the time, calls the manager, and then looks at the
 * centre's pending requests and at the lines the manager logged. Time moves only when a test sets
 * the clock, and requests are delivered only when deliverDueRequests is called, so due dates can
 * be checked without waiting.
 */
#include "FakeClock.h"
#include "FakeNotificationPresenter.h"
#include "LocalNotificationCenter.h"
#include "NotificationManager.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Gives a local date and time, midnight when no time is passed.
QDateTime at(int y, int mo, int d, int h = 0, int mi = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi));
}

struct Reminders {
    explicit Reminders(QDateTime start = at(2026, 12, 13, 18))
        : clock(std::move(start))
    {
    }

    QList<PendingNotificationRequest> pending() const { return centre.pendingRequests(); }

    // The order of these members matters. They are built from top to bottom: centre needs dir,
    // clock and presenter, and manager needs centre, clock and the log. Destruction runs the other
    // way, so nothing outlives what it refers to.
    QTemporaryDir dir;
    FakeClock clock;
    FakeNotificationPresenter presenter;
    LocalNotificationCenter centre{dir.filePath(u"pending.json"_s), clock, presenter};
    QStringList log;
    NotificationManager manager{centre, clock, [this](const QString& line) { log.append(line); }};
};

} // namespace

class TestNotificationManager : public QObject {
    Q_OBJECT

private slots:
    void scheduleTargetsTomorrowAt19_data();
    void scheduleTargetsTomorrowAt19();
    void schedulingReplacesEveryPendingRequest();
    void cancelTodaysReminder_data();
    void cancelTodaysReminder();
    void cancelDailyReminderRemovesOnlyTheReminder();
    void permissionAnswer_data();
    void permissionAnswer();
    void schedulingErrorIsPrinted();
};

void TestNotificationManager::scheduleTargetsTomorrowAt19_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QDateTime>("due");

    QTest::newRow("23:59 on 31 December") << at(2026, 12, 31, 23, 59) << at(2027, 1, 1, 19);
    QTest::newRow("20:00 targets the next day") << at(2026, 12, 13, 20) << at(2026, 12, 14, 19);
    // At 8:00 the same day's 19:00 is still ahead, yet the target is the next day.
    QTest::newRow("before 19:00 too") << at(2026, 12, 13, 8) << at(2026, 12, 14, 19);
    QTest::newRow("28 February of a leap year") << at(2028, 2, 28, 12) << at(2028, 2, 29, 19);
    // Where clocks go forward on 29 March 2026, adding 22 elapsed hours to 21:00 would land on
    // 20:00. The due time must come from the calendar date.
    QTest::newRow("on the eve of the 23-hour day") << at(2026, 3, 28, 21) << at(2026, 3, 29, 19);
}

void TestNotificationManager::scheduleTargetsTomorrowAt19()
{
    QFETCH(QDateTime, now);
    QFETCH(QDateTime, due);

    Reminders r(now);
    r.manager.scheduleDailyReminder();
    const auto pending = r.pending();
    QCOMPARE(pending.size(), 1);
    const NotificationRequest& request = pending.first().request;
    QCOMPARE(request.identifier, u"dailyReminder"_s);
    QCOMPARE(request.content, (NotificationContent{u"Practice Reminder"_s,
                                                   u"Don't forget to practice today to keep your streak alive!"_s, true}));
    QCOMPARE(request.trigger, (CalendarTrigger{DateComponents::of(due), true}));
    // The trigger only describes the date; this checks that the centre resolves it to the same
    // moment.
    QCOMPARE(pending.first().nextFiringDate, std::optional(due));
    QVERIFY(r.log.isEmpty());
}

void TestNotificationManager::schedulingReplacesEveryPendingRequest()
{
    Reminders r;
    // A result without a value means that the request was accepted. This one fixes only the time,
    // 8:00, and leaves the other date components open.
    QVERIFY(!r.centre.addRequest({u"other"_s, {u"T"_s, u"B"_s, false}, {{{}, {}, {}, 8, 0}, true}}));
    r.manager.scheduleDailyReminder();
    // Later on the same day the target is still 14 December at 19:00, so the second call must
    // leave one request, not two.
    r.clock.set(at(2026, 12, 13, 22));
    r.manager.scheduleDailyReminder();
    const auto pending = r.pending();
    QCOMPARE(pending.size(), 1);
    QCOMPARE(pending.first().request.identifier, u"dailyReminder"_s);
    QCOMPARE(pending.first().nextFiringDate, std::optional(at(2026, 12, 14, 19)));
}

void TestNotificationManager::cancelTodaysReminder_data()
{
    QTest::addColumn<bool>("schedule");
    QTest::addColumn<QDateTime>("gameEnds");
    QTest::addColumn<bool>("withdrawn");

    // Scheduled on 13 December at 18:00, due on 14 December at 19:00.
    QTest::newRow("game on the scheduling day") << true << at(2026, 12, 13, 23, 59) << false;
    QTest::newRow("game on the due day, before 19:00") << true << at(2026, 12, 14, 18, 59) << true;
    // Midnight already belongs to the due day, so this is the earliest game that withdraws the
    // reminder.
    QTest::newRow("game on the due day, just after midnight") << true << at(2026, 12, 14, 0, 0) << true;
    // The clock has passed the due time without a delivery. The rule compares dates for equality,
    // so an overdue reminder stays.
    QTest::newRow("game the day after the due day") << true << at(2026, 12, 15, 10) << false;
    QTest::newRow("nothing pending") << false << at(2026, 12, 14, 12) << false;
}

void TestNotificationManager::cancelTodaysReminder()
{
    QFETCH(bool, schedule);
    QFETCH(QDateTime, gameEnds);
    QFETCH(bool, withdrawn);

    Reminders r;
    if (schedule)
        r.manager.scheduleDailyReminder();
    r.clock.set(gameEnds);
    r.manager.cancelTodaysReminder();
    // One request remains only if it was scheduled and not withdrawn; with nothing scheduled the
    // count is 0 in either case.
    QCOMPARE(r.pending().size(), schedule && !withdrawn ? 1 : 0);
    QCOMPARE(r.log, withdrawn ? QStringList{u"Today's notification has been canceled."_s} : QStringList{});
}

void TestNotificationManager::cancelDailyReminderRemovesOnlyTheReminder()
{
    Reminders r;
    r.manager.cancelDailyReminder(); // nothing pending: nothing happens
    QVERIFY(r.pending().isEmpty());

    r.manager.scheduleDailyReminder();
    // Another request due today is not the reminder: cancelTodaysReminder leaves it.
    QVERIFY(!r.centre.addRequest({u"other"_s, {u"T"_s, u"B"_s, false}, {{{}, {}, {}, 23, 0}, true}}));
    r.manager.cancelTodaysReminder();
    // It is still 13 December: the other request is due today at 23:00 and the reminder tomorrow,
    // so neither is removed.
    QCOMPARE(r.pending().size(), 2);

    // Delivered on its day (with the other one, due the evening before), the
    // reminder is spent and left alone.
    r.clock.set(at(2026, 12, 14, 19));
    // The reminder is due at exactly 19:00, so a due time equal to the clock counts as reached.
    QCOMPARE(r.centre.deliverDueRequests(), 2);
    r.clock.set(at(2026, 12, 14, 21));
    r.manager.cancelTodaysReminder();
    // Delivery does not remove these requests from the pending list, and a game later that day
    // does not withdraw the delivered reminder.
    QCOMPARE(r.pending().size(), 2);
    QVERIFY(r.log.isEmpty());

    // Unlike cancelTodaysReminder, this removes the reminder whatever its due date and logs
    // nothing.
    r.manager.cancelDailyReminder();
    QCOMPARE(r.pending().size(), 1);
    QCOMPARE(r.pending().first().request.identifier, u"other"_s);
    QVERIFY(r.log.isEmpty());
}

void TestNotificationManager::permissionAnswer_data()
{
    QTest::addColumn<bool>("granted");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QStringList>("log");

    QTest::newRow("granted") << true << QString() << QStringList{};
    QTest::newRow("refused") << false << QString() << QStringList{};
    // A failed request still gives an answer, false, and differs from a refusal only by the logged
    // line.
    QTest::newRow("failed") << false << u"The name is not activatable"_s
                            << QStringList{u"Error requesting authorization: The name is not activatable"_s};
}

void TestNotificationManager::permissionAnswer()
{
    QFETCH(bool, granted);
    QFETCH(QString, error);
    QFETCH(QStringList, log);

    Reminders r;
    r.presenter.granted = granted;
    if (!error.isEmpty())
        r.presenter.authorizationError = error;
    std::optional<bool> answer;
    r.manager.requestReminderPermission([&answer](bool g) { answer = g; });
    QVERIFY(!answer); // never inside the call
    // Delivers the queued answer directly, without running an event loop.
    QCoreApplication::sendPostedEvents();
    QCOMPARE(answer, std::optional(granted));
    QCOMPARE(r.log, log);
    // Being granted permission does not schedule anything by itself.
    QVERIFY(r.pending().isEmpty());
}

void TestNotificationManager::schedulingErrorIsPrinted()
{
    QTemporaryDir dir;
    FakeClock clock(at(2026, 12, 13, 18));
    FakeNotificationPresenter presenter;
    // A plain file takes the name that the path below needs as a directory, so the centre cannot
    // write its JSON file there.
    QFile blocker(dir.filePath(u"blocked"_s));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    LocalNotificationCenter centre(dir.filePath(u"blocked/pending.json"_s), clock, presenter);
    QStringList log;
    NotificationManager manager(centre, clock, [&log](const QString& line) { log.append(line); });

    manager.scheduleDailyReminder();
    QCOMPARE(log.size(), 1);
    QVERIFY(log.first().startsWith(u"Error scheduling notification: "_s));
    // When saving fails, the request must not stay pending in memory either.
    QVERIFY(centre.pendingRequests().isEmpty());
}

QTEST_GUILESS_MAIN(TestNotificationManager)
#include "tst_notificationmanager.moc"
