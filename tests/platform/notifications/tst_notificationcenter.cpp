/*
 * Tests pending notifications from the search for their next date, through the JSON file that
 * keeps them, to their delivery. A test adds requests to a LocalNotificationCenter, builds a new
 * one over the same path to see what was really stored, and moves a fake clock before asking for
 * due requests, which end up in a fake presenter. The file tests put damaged contents, a pipe, a
 * device, a folder or a link at that path first. The last step in time is NotificationDelivery,
 * whose timer does the asking by itself.
 */
#include "FakeClock.h"
#include "FakeNotificationPresenter.h"
#include "LocalNotificationCenter.h"
#include "NotificationDelivery.h"
#include "TimerDriver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

QDateTime at(int y, int mo, int d, int h = 0, int mi = 0)
{
    // Without a zone argument this is local time, so the daylight-saving row depends on the zone
    // the process runs in.
    return QDateTime(QDate(y, mo, d), QTime(h, mi));
}

NotificationRequest request(const QString& identifier, DateComponents components, bool repeats)
{
    return {identifier, {u"Title %1"_s.arg(identifier), u"Body <b>&</b>"_s, true}, {components, repeats}};
}

// A centre over a file in a fresh folder, on a fake clock.
struct Centre {
    explicit Centre(QDateTime start = at(2026, 12, 13, 18))
        : clock(std::move(start))
    {
    }

    // The "data" folder does not exist in a fresh directory; the first successful addRequest has
    // to make it.
    QString path() const { return dir.filePath(u"data/pending.json"_s); }
    QStringList identifiers() const
    {
        QStringList ids;
        for (const PendingNotificationRequest& p : centre->pendingRequests())
            ids.append(p.request.identifier);
        return ids;
    }
    // The new centre is built before the old one is destroyed. A spy on the old centre hears
    // nothing from the new one, so its counts must be checked before reopening.
    void reopen() { centre = std::make_unique<LocalNotificationCenter>(path(), clock, presenter); }

    // The order matters: the centre's initializer uses the folder, clock and presenter, and being
    // declared last it is destroyed before them.
    QTemporaryDir dir;
    FakeClock clock;
    FakeNotificationPresenter presenter;
    std::unique_ptr<LocalNotificationCenter> centre = std::make_unique<LocalNotificationCenter>(path(), clock, presenter);
};

} // namespace

class TestNotificationCenter : public QObject {
    Q_OBJECT

private slots:
    void nextFiringDate_data();
    void nextFiringDate();
    void requestsOutlastTheProcess();
    void invalidOrUnkeepableRequestsAreNotAdded();
    void damagedFileReadsAsEmpty_data();
    void damagedFileReadsAsEmpty();
    void dueRequestsAreShownOnce();
    void deliveryFollowsTheClockWhileRequestsAreAhead();
    void notAFileIsNotRead_data();
    void notAFileIsNotRead();
    void aLinkIsReplacedNotFollowed();
};

void TestNotificationCenter::nextFiringDate_data()
{
    // Components run year, month, day, hour, minute; an empty one leaves that field open, so {{},
    // {}, {}, 19, 0} means 19:00 on any day.
    QTest::addColumn<DateComponents>("components");
    QTest::addColumn<QDateTime>("after");
    QTest::addColumn<QDateTime>("expected"); // invalid: none

    const QDateTime none;
    QTest::newRow("full date ahead") << DateComponents{2027, 1, 1, 19, 0} << at(2026, 12, 31, 23, 59)
                                     << at(2027, 1, 1, 19);
    // The search is strictly after the given moment: a date just reached does not count, and the
    // daily 19:00 asked for at 19:00 gives tomorrow.
    QTest::newRow("full date reached") << DateComponents{2027, 1, 1, 19, 0} << at(2027, 1, 1, 19) << none;
    QTest::newRow("full date passed") << DateComponents{2026, 12, 12, 19, 0} << at(2026, 12, 13) << none;
    QTest::newRow("daily, later today") << DateComponents{{}, {}, {}, 19, 0} << at(2026, 12, 13, 18) << at(2026, 12, 13, 19);
    QTest::newRow("daily, tomorrow") << DateComponents{{}, {}, {}, 19, 0} << at(2026, 12, 13, 19) << at(2026, 12, 14, 19);
    QTest::newRow("hourly") << DateComponents{{}, {}, {}, {}, 30} << at(2026, 12, 13, 18, 30) << at(2026, 12, 13, 19, 30);
    QTest::newRow("29 February") << DateComponents{{}, 2, 29, 8, 0} << at(2026, 3, 1) << at(2028, 2, 29, 8);
    // 2100 is not a leap year, so from March 2097 the next 29 February is in 2104, seven years on;
    // a search of only four years would miss it.
    QTest::newRow("29 February past 2100") << DateComponents{{}, 2, 29, 8, 0} << at(2097, 3, 1) << at(2104, 2, 29, 8);
    // April has no 31st, so the month is passed over; the day is neither cut to the 30th nor
    // carried to 1 May.
    QTest::newRow("the 31st, from a 30-day month") << DateComponents{{}, {}, 31, 8, 0} << at(2026, 4, 15) << at(2026, 5, 31, 8);
    QTest::newRow("a month already gone this year") << DateComponents{{}, 11, 5, 8, 0} << at(2026, 12, 13) << at(2027, 11, 5, 8);
    // No year can match, so the search must come to an end by itself.
    QTest::newRow("31 June never comes") << DateComponents{{}, 6, 31, 8, 0} << at(2026, 3, 1) << none;
    // In a European zone the clocks go forward that morning. Adding 24 hours to 19:00 on the 28th
    // would give 20:00, so the time of day has to be set anew.
    QTest::newRow("on the 23-hour day") << DateComponents{2026, 3, 29, 19, 0} << at(2026, 3, 28, 19)
                                        << at(2026, 3, 29, 19);
    QTest::newRow("in the clock's own zone")
        << DateComponents{2026, 12, 14, 19, 0} << QDateTime(QDate(2026, 12, 13), QTime(20, 0), QTimeZone("Asia/Tokyo"))
        << QDateTime(QDate(2026, 12, 14), QTime(19, 0), QTimeZone("Asia/Tokyo"));
    // An impossible month matches nothing; it does not roll over into January.
    QTest::newRow("month 13") << DateComponents{{}, 13, 1, 19, 0} << at(2026, 3, 1) << none;
}

void TestNotificationCenter::nextFiringDate()
{
    QFETCH(DateComponents, components);
    QFETCH(QDateTime, after);
    QFETCH(QDateTime, expected);

    const auto next = CalendarTrigger{components, true}.nextFiringDate(after);
    // No date becomes an invalid QDateTime, which is how the rows write none.
    QCOMPARE(next.value_or(QDateTime()), expected);
    // QDateTime compares moments, not zones, so an equal date in another zone would pass the line
    // above.
    if (next)
        QCOMPARE(next->timeZone(), after.timeZone());
}

void TestNotificationCenter::requestsOutlastTheProcess()
{
    Centre c;
    QSignalSpy changed(c.centre.get(), &LocalNotificationCenter::pendingRequestsChanged);
    const NotificationRequest once = request(u"once"_s, {2026, 12, 14, 19, 0}, false);
    // addRequest returns an error or nothing, so a negated result means success.
    QVERIFY(!c.centre->addRequest(once));
    QVERIFY(!c.centre->addRequest(request(u"daily"_s, {{}, {}, {}, 7, 30}, true)));
    QVERIFY(!c.centre->addRequest(request(u"once"_s, {2026, 12, 15, 19, 0}, false))); // replaces
    // Replacing a request signals once, like adding one.
    QCOMPARE(changed.size(), 3);

    c.reopen();
    // The replacement went to the end of the list, behind "daily", and did not take over the old
    // place.
    QCOMPARE(c.identifiers(), (QStringList{u"daily"_s, u"once"_s}));
    const auto pending = c.centre->pendingRequests();
    QCOMPARE(pending[0].request, request(u"daily"_s, {{}, {}, {}, 7, 30}, true));
    // The clock stands at 18:00 on the 13th, so 07:30 is over for that day.
    QCOMPARE(pending[0].nextFiringDate, std::optional(at(2026, 12, 14, 7, 30)));
    QCOMPARE(pending[1].nextFiringDate, std::optional(at(2026, 12, 15, 19)));
    // Saving leaves no temporary file beside the real one.
    QCOMPARE(QDir(c.dir.filePath(u"data"_s)).entryList(QDir::Files), QStringList{u"pending.json"_s});

    c.centre->removePendingRequests({u"once"_s, u"unknown"_s});
    c.reopen();
    QCOMPARE(c.identifiers(), QStringList{u"daily"_s});
    c.centre->removeAllPendingRequests();
    c.reopen();
    QVERIFY(c.identifiers().isEmpty());
}

void TestNotificationCenter::invalidOrUnkeepableRequestsAreNotAdded()
{
    Centre c;
    QVERIFY(c.centre->addRequest(request(QString(), {2026, 12, 14, 19, 0}, false)));
    // Hours end at 23; 24:00 is refused, not read as midnight of the next day.
    QVERIFY(c.centre->addRequest(request(u"late"_s, {2026, 12, 14, 24, 0}, false)));
    QVERIFY(c.identifiers().isEmpty());

    // A file where the folder should be: nothing can be written.
    QFile blocker(c.dir.filePath(u"data"_s));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const auto error = c.centre->addRequest(request(u"daily"_s, {{}, {}, {}, 19, 0}, true));
    QVERIFY(error);
    // Memory follows the file: a request that could not be saved is not left pending either.
    QVERIFY(c.identifiers().isEmpty());
}

void TestNotificationCenter::damagedFileReadsAsEmpty_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QStringList>("identifiers");

    const QByteArray good = R"({"identifier":"good","title":"T","body":"B","sound":true,)"
                            R"("trigger":{"hour":19,"minute":0,"repeats":true},"searchFrom":"2026-12-13T18:00:00.000+01:00"})";
    // The length is given because the first byte is NUL; as a plain C string this would be empty.
    QTest::newRow("not JSON") << QByteArray("\x00\xff{{{", 5) << QStringList{};
    // The first 40 bytes end right after "body": and so leave a key without a value.
    QTest::newRow("cut off") << QByteArray(R"({"requests":[)") + good.left(40) << QStringList{};
    QTest::newRow("array at the top") << QByteArray("[]") << QStringList{};
    QTest::newRow("requests not a list") << QByteArray(R"({"requests":{}})") << QStringList{};
    QTest::newRow("empty file") << QByteArray() << QStringList{};
    // 1e300 and -3e9 both lie outside a 32-bit int, so the range must be checked before any
    // conversion.
    QTest::newRow("components beyond int")
        << QByteArray(R"({"requests":[{"identifier":"huge","title":"T","body":"B","sound":true,)"
                      R"("trigger":{"hour":1e300,"minute":-3e9,"repeats":true},"searchFrom":"2026-12-13T18:00:00.000+01:00"}]})")
        << QStringList{};
    // The entries are a, good, a. The second "a" drops the first and stands at its own place,
    // which gives good, a, the same order as addRequest.
    QTest::newRow("a later request replaces an earlier one")
        << QByteArray(R"({"requests":[)") + QByteArray(good).replace("good", "a") + "," + good + ","
            + QByteArray(good).replace("good", "a").replace("\"T\"", "\"T2\"") + "]}"
        << QStringList{u"good"_s, u"a"_s};
    // In turn: not an object, fields missing, month out of range, hour not whole. One bad entry
    // does not cost the others.
    QTest::newRow("bad entries dropped, good kept")
        << QByteArray(R"({"requests":[42,{"identifier":"x"},)"
                      R"({"identifier":"m","title":"T","body":"B","sound":true,)"
                      R"("trigger":{"month":13,"repeats":true},"searchFrom":"2026-12-13T18:00:00.000+01:00"},)"
                      R"({"identifier":"f","title":"T","body":"B","sound":true,)"
                      R"("trigger":{"hour":19.5,"repeats":true},"searchFrom":"2026-12-13T18:00:00.000+01:00"},)")
            + good + "]}"
        << QStringList{u"good"_s};
}

void TestNotificationCenter::damagedFileReadsAsEmpty()
{
    QFETCH(QByteArray, contents);
    QFETCH(QStringList, identifiers);

    Centre c;
    QVERIFY(QDir().mkpath(c.dir.filePath(u"data"_s)));
    QFile file(c.path());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(contents);
    file.close();

    // The first centre was made before the file existed, so this one is the first to read it.
    c.reopen();
    QCOMPARE(c.identifiers(), identifiers);
    QCOMPARE(c.centre->deliverDueRequests(), 0);
    QVERIFY(!c.centre->addRequest(request(u"new"_s, {{}, {}, {}, 8, 0}, false)));
    c.reopen();
    // A damaged file does not block later saves, and what was recovered from it is kept ahead of
    // the new request.
    QCOMPARE(c.identifiers(), identifiers + QStringList{u"new"_s});
}

void TestNotificationCenter::dueRequestsAreShownOnce()
{
    Centre c;
    QSignalSpy finished(c.centre.get(), &LocalNotificationCenter::deliveryFinished);
    QVERIFY(!c.centre->addRequest(request(u"once"_s, {2026, 12, 13, 19, 0}, false)));
    // A full date that repeats has just one firing but is not removed after it, unlike "once".
    QVERIFY(!c.centre->addRequest(request(u"spent"_s, {2026, 12, 13, 19, 0}, true)));
    QVERIFY(!c.centre->addRequest(request(u"daily"_s, {{}, {}, {}, 19, 0}, true)));

    c.clock.set(at(2026, 12, 13, 18, 59));
    QCOMPARE(c.centre->deliverDueRequests(), 0);

    // Missed while nothing ran: shown once when next looked at, not once per day.
    c.clock.set(at(2026, 12, 16, 8));
    // "daily" missed 19:00 on the 13th, 14th and 15th but counts once, so with "once" and "spent"
    // the total is 3, not 5.
    QCOMPARE(c.centre->deliverDueRequests(), 3);
    QCOMPARE(c.presenter.shown.size(), 3);
    QCOMPARE(c.presenter.shown.first(), (NotificationContent{u"Title once"_s, u"Body <b>&</b>"_s, true}));
    // No event loop runs here, so posted events are handed out by hand before the signals are
    // counted.
    QCoreApplication::sendPostedEvents();
    QCOMPARE(finished.size(), 3);
    QCOMPARE(finished.first(), (QVariantList{u"once"_s, QString()}));

    c.reopen();
    const auto pending = c.centre->pendingRequests();
    QCOMPARE(c.identifiers(), (QStringList{u"spent"_s, u"daily"_s}));
    // "spent" stays in the list with no date left to fire on.
    QVERIFY(!pending[0].nextFiringDate);
    QCOMPARE(pending[1].nextFiringDate, std::optional(at(2026, 12, 16, 19)));
    // The delivery was saved too: the reopened centre does not show the same firings again.
    QCOMPARE(c.centre->deliverDueRequests(), 0);
    c.clock.set(at(2026, 12, 16, 19));
    // A request is due at its exact minute, not only after it.
    QCOMPARE(c.centre->deliverDueRequests(), 1);
    QCOMPARE(c.presenter.shown.size(), 4);
}

void TestNotificationCenter::deliveryFollowsTheClockWhileRequestsAreAhead()
{
    Centre c;
    NotificationDelivery delivery(*c.centre);
    TimerDriver driver(delivery, c.clock);
    auto* check = delivery.findChild<QTimer*>();
    QVERIFY(check);

    delivery.start();
    QVERIFY(!check->isActive()); // nothing pending, nothing to wake up for
    QVERIFY(!c.centre->addRequest(request(u"once"_s, {2026, 12, 14, 19, 0}, false)));
    // Adding a request starts the timer without another call to start().
    QVERIFY(check->isActive());

    // The condition is never true, so the driver runs all the way to 18:59:59, one second before
    // the request is due.
    driver.runUntil(at(2026, 12, 14, 18, 59).addSecs(59), [] { return false; });
    QVERIFY(c.presenter.shown.isEmpty());
    QVERIFY(driver.runUntil(at(2026, 12, 14, 20), [&] { return !c.presenter.shown.isEmpty(); }));
    QVERIFY(c.clock.now() >= at(2026, 12, 14, 19));
    // Delivery happens at a timer check, so it may be late, but by less than one interval.
    QVERIFY(c.clock.now() < at(2026, 12, 14, 19).addMSecs(NotificationDelivery::checkIntervalMs));
    // The one request was removed when shown, so the timer has nothing left to wait for.
    QVERIFY(!check->isActive());
}

void TestNotificationCenter::notAFileIsNotRead_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("pipe") << u"pipe"_s;         // would wait for a writer
    QTest::newRow("endless device") << u"zero"_s; // would be read until memory runs out
    QTest::newRow("folder") << u"folder"_s;
}

void TestNotificationCenter::notAFileIsNotRead()
{
    QFETCH(QString, kind);
    Centre c;
    QVERIFY(QDir().mkpath(c.dir.filePath(u"data"_s)));
    // The centre is let go before its path is taken by something else; reopen then starts from
    // what lies there.
    c.centre.reset();
    if (kind == u"pipe")
        QCOMPARE(::mkfifo(QFile::encodeName(c.path()).constData(), 0600), 0);
    else if (kind == u"zero")
        QVERIFY(QFile::link(u"/dev/zero"_s, c.path()));
    else
        QVERIFY(QDir().mkdir(c.path()));
    c.reopen();
    QVERIFY(c.identifiers().isEmpty());
    if (kind == u"folder")
        return; // nothing can be written in its place either
    // Saving puts a plain file in place of the pipe or the link; reading "new" back below would
    // not work otherwise.
    QVERIFY(!c.centre->addRequest(request(u"new"_s, {{}, {}, {}, 8, 0}, false)));
    c.reopen();
    QCOMPARE(c.identifiers(), QStringList{u"new"_s});
}

// The file named by a link is neither read nor written over.
void TestNotificationCenter::aLinkIsReplacedNotFollowed()
{
    Centre c;
    const QString other = c.dir.filePath(u"other.json"_s);
    QVERIFY(!c.centre->addRequest(request(u"theirs"_s, {{}, {}, {}, 7, 0}, true)));
    // The link's target is a file the centre wrote itself, so an empty list after reopening means
    // the link was refused, not that the contents were bad.
    QVERIFY(QFile::rename(c.path(), other));
    QFile otherFile(other);
    QVERIFY(otherFile.open(QIODevice::ReadOnly));
    const QByteArray before = otherFile.readAll();
    otherFile.close();
    QVERIFY(QFile::link(other, c.path()));

    c.reopen();
    QVERIFY(c.identifiers().isEmpty());
    QVERIFY(!c.centre->addRequest(request(u"mine"_s, {{}, {}, {}, 8, 0}, false)));
    QVERIFY(otherFile.open(QIODevice::ReadOnly));
    // Writing through the link would have changed these bytes; instead the link itself gave way to
    // a plain file.
    QCOMPARE(otherFile.readAll(), before);
    QVERIFY(!QFileInfo(c.path()).isSymLink());
    c.reopen();
    QCOMPARE(c.identifiers(), QStringList{u"mine"_s});
}

QTEST_GUILESS_MAIN(TestNotificationCenter)
#include "tst_notificationcenter.moc"
