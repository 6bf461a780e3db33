/*
 * Sends one notification through DBusNotificationPresenter and compares what a fake notification
 * daemon receives. Both ends live in this process but use separate connections, "server" and
 * "client", to a private dbus-daemon, so the texts are really marshalled. The presenter reports
 * back through a callback, and the test spins the event loop until that has run before it looks at
 * the recorded texts.
 */
#include "DBusNotificationPresenter.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Stands in for the notification daemon on its own connection, so that what
// it receives has crossed the bus.
class FakeNotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    QStringList titles;
    QStringList bodies;

public slots:
    QStringList GetCapabilities() { return {u"body"_s}; }
    uint Notify(const QString&, uint, const QString&, const QString& summary, const QString& body,
                const QStringList&, const QVariantMap&, int)
    {
        titles.append(summary);
        bodies.append(body);
        // Counted after the append, so the first id is 1; zero is not a valid notification id.
        return uint(bodies.size());
    }
};

} // namespace

class TestDBusPresenter : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void textsArriveWhole();
    void cleanupTestCase();

private:
    QProcess m_busDaemon;
    FakeNotificationServer m_server;
};

void TestDBusPresenter::initTestCase()
{
    const QString daemon = QStandardPaths::findExecutable(u"dbus-daemon"_s);
    // A skip in initTestCase skips the tests after it too, so none runs without a bus.
    if (daemon.isEmpty())
        QSKIP("dbus-daemon is not installed; scripts/install-deps.sh installs it");
    m_busDaemon.start(daemon, {u"--session"_s, u"--nofork"_s, u"--print-address=1"_s});
    QVERIFY(m_busDaemon.waitForStarted());
    QVERIFY(QTest::qWaitFor([this] { return m_busDaemon.canReadLine(); }, 20'000));
    const QString address = QString::fromLocal8Bit(m_busDaemon.readLine()).trimmed();
    QDBusConnection server = QDBusConnection::connectToBus(address, u"server"_s);
    QVERIFY(QDBusConnection::connectToBus(address, u"client"_s).isConnected());
    // The name may come before the object here, as nothing is sent until the test itself runs.
    QVERIFY(server.registerService(u"org.freedesktop.Notifications"_s));
    QVERIFY(server.registerObject(u"/org/freedesktop/Notifications"_s, &m_server, QDBusConnection::ExportAllSlots));
}

// A NUL in a stored text would end the D-Bus string there.
void TestDBusPresenter::textsArriveWhole()
{
    DBusNotificationPresenter presenter(u"client"_s);
    // The outer optional tells whether the callback ran, the inner one holds the error. Success is
    // thus an outer value with an empty inner one, distinct from no answer yet.
    std::optional<std::optional<QString>> answer;
    // The _s literal takes its length from the compiler, so the NUL and the text behind it do
    // reach the presenter.
    presenter.show({u"Practice\0Reminder"_s, u"Don't forget\0 to practice"_s, true},
                   [&answer](const std::optional<QString>& error) { answer = error; });
    QTRY_VERIFY(answer.has_value());
    QCOMPARE(*answer, std::nullopt);
    // Each NUL arrives as one U+FFFD and the rest of the text is kept.
    QCOMPARE(m_server.titles, QStringList{u"Practice\uFFFDReminder"_s});
    QCOMPARE(m_server.bodies, QStringList{u"Don't forget\uFFFD to practice"_s});
}

void TestDBusPresenter::cleanupTestCase()
{
    QDBusConnection::disconnectFromBus(u"server"_s);
    QDBusConnection::disconnectFromBus(u"client"_s);
    m_busDaemon.kill();
    m_busDaemon.waitForFinished();
}

QTEST_GUILESS_MAIN(TestDBusPresenter)
#include "tst_dbuspresenter.moc"
