/*
 * Runs a daily reminder through LocalNotificationCenter and DBusNotificationPresenter into a live
 * dunst process, then reads it back from dunst's history. initTestCase starts a session bus and an
 * Xvfb display and prepares dunst's environment, but leaves dunst stopped. Qt Test runs the slots
 * in declaration order, and the tests depend on it: permissionFollowsTheNotificationService first
 * needs a bus without a notification service, then starts the dunst that
 * dueReminderReachesTheDaemon uses. The helper processes and the named bus connection are shared
 * state that lasts until cleanupTestCase.
 */
#include "DBusNotificationPresenter.h"
#include "FakeClock.h"
#include "LocalNotificationCenter.h"
#include "NotificationManager.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// A connection name inside Qt, not a name on the bus: connectToBus registers it and bus() looks
// the same connection up by it.
const auto busName = u"tonewise-reminder-delivery"_s;
const auto notifications = u"org.freedesktop.Notifications"_s;
// An upper limit for each wait, in milliseconds. The waits end as soon as their condition holds,
// so a passing run does not spend it.
constexpr int startupMs = 20'000;

// The first line a helper prints on its standard output.
QString firstLine(QProcess& process)
{
    // A helper that exits early ends the wait too, so the test fails at once instead of after 20
    // seconds. A timeout or an exit without output gives an empty string, which initTestCase
    // rejects.
    if (!QTest::qWaitFor([&process] { return process.canReadLine() || process.state() == QProcess::NotRunning; },
                         startupMs))
        return {};
    return QString::fromLocal8Bit(process.readLine()).trimmed();
}

} // namespace

// Delivers a reminder to a real notification daemon (dunst, drawing on a
// private Xvfb display) over a private session bus, all started here.
class TestReminderDelivery : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void permissionFollowsTheNotificationService();
    void dueReminderReachesTheDaemon();
    void cleanupTestCase();

private:
    bool startHelper(QProcess& process, const QString& program, const QStringList& arguments);
    QDBusConnection bus() const { return QDBusConnection(busName); }
    bool requestPermission(NotificationManager& manager);

    // Holds the helpers' logs and serves as dunst's configuration folder. Being declared before
    // the processes, it is destroyed after them.
    QTemporaryDir m_home;
    QProcess m_busDaemon;
    QProcess m_display;
    QProcess m_notificationDaemon;
    QString m_address;
};

bool TestReminderDelivery::startHelper(QProcess& process, const QString& program, const QStringList& arguments)
{
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty()) {
        qWarning().noquote() << program << u"is not installed; scripts/install-deps.sh installs it"_s;
        return false;
    }
    process.setProcessChannelMode(QProcess::SeparateChannels);
    // Error output goes to a file such as Xvfb.log, so that firstLine finds only the helper's
    // answer on standard output.
    process.setStandardErrorFile(m_home.filePath(program + u".log"_s));
    process.start(path, arguments);
    // True means the process was launched, not that it is ready. Callers wait for its first line
    // or for its bus name.
    return process.waitForStarted(startupMs);
}

void TestReminderDelivery::initTestCase()
{
    QVERIFY(m_home.isValid());
    // Without forking, the daemon stays a direct child that cleanupTestCase can terminate. The 1
    // is the descriptor for the address, standard output, where firstLine reads it.
    QVERIFY(startHelper(m_busDaemon, u"dbus-daemon"_s, {u"--session"_s, u"--nofork"_s, u"--print-address=1"_s}));
    m_address = firstLine(m_busDaemon);
    QVERIFY2(m_address.startsWith(u"unix:"_s), qPrintable(m_address));
    QVERIFY(QDBusConnection::connectToBus(m_address, busName).isConnected());

    // With -displayfd Xvfb picks a free display itself and writes the number to descriptor 1, so a
    // display already in use does not matter. An answer of 99 becomes ":99" in dunst's
    // environment.
    QVERIFY(startHelper(m_display, u"Xvfb"_s,
                        {u"-displayfd"_s, u"1"_s, u"-screen"_s, u"0"_s, u"640x480x24"_s, u"-nolisten"_s, u"tcp"_s}));
    const QString display = firstLine(m_display);
    QVERIFY2(!display.isEmpty(), "Xvfb did not say which display it took");

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"DISPLAY"_s, u":"_s + display);
    environment.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, m_address);
    environment.insert(u"XDG_CONFIG_HOME"_s, m_home.path()); // the packaged configuration, not the user's
    // dunst can also draw on Wayland; without this variable it is left with the private X display.
    environment.remove(u"WAYLAND_DISPLAY"_s);
    m_notificationDaemon.setProcessEnvironment(environment);
}

// Turns the callback into a plain result by running the event loop until it is called. A refusal
// and no answer within the limit both give false.
bool TestReminderDelivery::requestPermission(NotificationManager& manager)
{
    std::optional<bool> granted;
    manager.requestReminderPermission([&granted](bool g) { granted = g; });
    return QTest::qWaitFor([&granted] { return granted.has_value(); }, startupMs) && *granted;
}

void TestReminderDelivery::permissionFollowsTheNotificationService()
{
    QTemporaryDir data;
    FakeClock clock;
    DBusNotificationPresenter presenter(busName);
    LocalNotificationCenter centre(data.filePath(u"pending.json"_s), clock, presenter);
    QStringList log;
    NotificationManager manager(centre, clock, [&log](const QString& line) { log.append(line); });

    QVERIFY(!requestPermission(manager)); // no notification service on the bus yet
    QCOMPARE(log.size(), 1);
    QVERIFY(log.first().startsWith(u"Error requesting authorization: "_s));

    QVERIFY(startHelper(m_notificationDaemon, u"dunst"_s, {}));
    // A started process has not yet claimed its bus name, and a request made before that would
    // still be refused.
    QTRY_VERIFY_WITH_TIMEOUT(bus().interface()->isServiceRegistered(notifications), startupMs);
    QVERIFY(requestPermission(manager));
    // Still the one line from the refusal: a granted request logs nothing.
    QCOMPARE(log.size(), 1);
}

void TestReminderDelivery::dueReminderReachesTheDaemon()
{
    QTemporaryDir data;
    FakeClock clock(QDateTime(QDate(2026, 12, 13), QTime(18, 0)));
    DBusNotificationPresenter presenter(busName);
    LocalNotificationCenter centre(data.filePath(u"pending.json"_s), clock, presenter);
    NotificationManager manager(centre, clock, [](const QString&) {});
    manager.scheduleDailyReminder();

    // The spy is attached before delivery so that the signal cannot be missed. deliverDueRequests
    // returns a count at once, while the outcome arrives through deliveryFinished.
    QSignalSpy finished(&centre, &LocalNotificationCenter::deliveryFinished);
    // A reminder scheduled on the 13th at 18:00 is not yet due on the 14th at 18:59, and is due
    // one minute later.
    clock.set(QDateTime(QDate(2026, 12, 14), QTime(18, 59)));
    QCOMPARE(centre.deliverDueRequests(), 0);
    clock.set(QDateTime(QDate(2026, 12, 14), QTime(19, 0)));
    QCOMPARE(centre.deliverDueRequests(), 1);
    QVERIFY(finished.wait(startupMs));
    QCOMPARE(finished.first(), (QVariantList{u"dailyReminder"_s, QString()}));

    // Closing it moves it into the daemon's history, where it can be read back.
    const auto dunst = [](const QString& method) {
        return QDBusMessage::createMethodCall(notifications, u"/org/freedesktop/Notifications"_s,
                                              u"org.dunstproject.cmd0"_s, method);
    };
    QCOMPARE(bus().call(dunst(u"NotificationCloseAll"_s)).type(), QDBusMessage::ReplyMessage);
    QStringList summaries;
    QString body;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            const QDBusMessage reply = bus().call(dunst(u"NotificationListHistory"_s));
            if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
                return false;
            const auto history = reply.arguments().constFirst().value<QDBusArgument>();
            // QTRY_VERIFY may evaluate this lambda more than once. Without the reset, one
            // notification could be listed twice and the comparison below would fail.
            summaries.clear();
            history.beginArray();
            while (!history.atEnd()) {
                QVariantMap entry;
                history >> entry;
                summaries.append(entry.value(u"summary"_s).toString());
                body = entry.value(u"body"_s).toString();
            }
            history.endArray();
            return !summaries.isEmpty();
        }(),
        startupMs);
    QCOMPARE(summaries, QStringList{u"Practice Reminder"_s});
    QVERIFY2(body.contains(u"to keep your streak alive!"_s), qPrintable(body));

    // A delivered request stays in the list without a next date, which is why the second delivery
    // finds nothing due.
    const auto pending = centre.pendingRequests();
    QCOMPARE(pending.size(), 1);
    QVERIFY(!pending.first().nextFiringDate); // spent
    QCOMPARE(centre.deliverDueRequests(), 0);
}

void TestReminderDelivery::cleanupTestCase()
{
    QDBusConnection::disconnectFromBus(busName);
    // dunst uses both the display and the bus, so it is stopped before them. A helper that was
    // never started, because initTestCase failed early, is skipped.
    for (QProcess* helper : {&m_notificationDaemon, &m_display, &m_busDaemon}) {
        if (helper->state() == QProcess::NotRunning)
            continue;
        helper->terminate();
        if (!helper->waitForFinished(5'000))
            helper->kill();
        // Collects the process after a kill, so that no QProcess is destroyed while its program
        // still runs.
        helper->waitForFinished(5'000);
    }
}

QTEST_GUILESS_MAIN(TestReminderDelivery)
#include "tst_reminderdelivery.moc"
