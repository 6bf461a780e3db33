/*
 * Checks that ScreenSaverIdleTimer asks a desktop's screen saver over D-Bus to hold off, and gives
 * that request back with the cookie it was answered with. The set-up starts a private dbus-daemon
 * and opens a connection named "client", which the tests later fetch by that name; the fake screen
 * saver sits on a second one, "desktop". Calls cross the daemon and come back through the event
 * loop, so the tests wait for an effect before comparing it.
 */
#include "IdleTimer.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Stands in for a desktop's screen saver on the private bus.
class FakeScreenSaver : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")

public:
    QStringList calls;

public slots:
    uint Inhibit(const QString& application, const QString& reason)
    {
        calls.append(u"Inhibit %1: %2"_s.arg(application, reason));
        // The release test looks for "UnInhibit 42", which can only come from this answer having
        // been kept.
        return 42;
    }
    void UnInhibit(uint cookie) { calls.append(u"UnInhibit %1"_s.arg(cookie)); }
};

} // namespace

class TestIdleTimer : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void inhibitsOnceAndReleasesWithItsCookie();
    void withoutAScreenSaverNothingHappens();
    void cleanupTestCase();

private:
    QProcess m_busDaemon;
    QString m_address;
};

void TestIdleTimer::initTestCase()
{
    const QString daemon = QStandardPaths::findExecutable(u"dbus-daemon"_s);
    QVERIFY2(!daemon.isEmpty(), "dbus-daemon is not installed; scripts/install-deps.sh installs it");
    // --nofork keeps the daemon a direct child, so that cleanup can kill it; the address is the
    // first line on its standard output.
    m_busDaemon.start(daemon, {u"--session"_s, u"--nofork"_s, u"--print-address=1"_s});
    QVERIFY(QTest::qWaitFor([this] { return m_busDaemon.canReadLine(); }, 20'000));
    m_address = QString::fromLocal8Bit(m_busDaemon.readLine()).trimmed();
    QVERIFY(QDBusConnection::connectToBus(m_address, u"client"_s).isConnected());
}

void TestIdleTimer::inhibitsOnceAndReleasesWithItsCookie()
{
    QDBusConnection desktop = QDBusConnection::connectToBus(m_address, u"desktop"_s);
    FakeScreenSaver screenSaver;
    // The object is exported before the name is claimed, so whoever finds the name also finds the
    // object.
    QVERIFY(desktop.registerObject(u"/org/freedesktop/ScreenSaver"_s, &screenSaver, QDBusConnection::ExportAllSlots));
    QVERIFY(desktop.registerService(u"org.freedesktop.ScreenSaver"_s));

    ScreenSaverIdleTimer timer(QDBusConnection(u"client"_s));
    timer.setIdleTimerDisabled(true);
    timer.setIdleTimerDisabled(true); // still waiting for the first answer: no second request
    QTRY_COMPARE(screenSaver.calls, QStringList{u"Inhibit Tonewise: Listening to the guitar"_s});
    timer.setIdleTimerDisabled(true);
    // Gives a wrong second Inhibit time to arrive; counted at once, it would be missed.
    QTest::qWait(100);
    QCOMPARE(screenSaver.calls.size(), 1);

    timer.setIdleTimerDisabled(false);
    QTRY_COMPARE(screenSaver.calls.size(), 2);
    QCOMPARE(screenSaver.calls.last(), u"UnInhibit 42"_s);
    // Frees the name, so that the next test meets a bus with no screen saver.
    desktop.unregisterService(u"org.freedesktop.ScreenSaver"_s);
}

void TestIdleTimer::withoutAScreenSaverNothingHappens()
{
    ScreenSaverIdleTimer timer(QDBusConnection(u"client"_s));
    timer.setIdleTimerDisabled(true);
    QTest::qWait(200); // the failed call comes back as an error and is dropped
    timer.setIdleTimerDisabled(false);

    // No connection has this name, so the timer gets a disconnected one; the call only has to
    // return.
    ScreenSaverIdleTimer noBus(QDBusConnection(u"not-connected"_s));
    noBus.setIdleTimerDisabled(true);
}

void TestIdleTimer::cleanupTestCase()
{
    QDBusConnection::disconnectFromBus(u"client"_s);
    QDBusConnection::disconnectFromBus(u"desktop"_s);
    m_busDaemon.kill();
    m_busDaemon.waitForFinished();
}

QTEST_GUILESS_MAIN(TestIdleTimer)
#include "tst_idletimer.moc"
