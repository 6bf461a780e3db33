/*
 * Sends notifications as asynchronous D-Bus calls and reports each outcome through the caller's
 * callback. Both public methods first check the connection; without one they queue the error on
 * the application's event loop, otherwise the callback runs when the bus replies. Showing takes
 * two calls in sequence, because the server's capabilities decide how the body is written. The
 * reply handlers hold copies of what they need and never touch the presenter, so it may be gone by
 * the time they run.
 */
#include "DBusNotificationPresenter.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

using namespace Qt::StringLiterals;

namespace {

const auto service = u"org.freedesktop.Notifications"_s;
const auto path = u"/org/freedesktop/Notifications"_s;
const auto interface = u"org.freedesktop.Notifications"_s;

// Runs the handler once, when the call has succeeded, failed or timed out. The handler has to
// check for an error itself.
template <typename Handler>
void whenAnswered(const QDBusPendingCall& call, Handler handler)
{
    // Created without a parent, so the watcher outlives the caller and deletes itself after the
    // reply.
    auto* watcher = new QDBusPendingCallWatcher(call);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [handler = std::move(handler)](QDBusPendingCallWatcher* finished) {
                         finished->deleteLater();
                         handler(*finished);
                     });
}

// D-Bus strings end at the first NUL; one in a stored text would cut it short.
QString busText(QString text)
{
    return text.replace(QChar(u'\0'), QChar(QChar::ReplacementCharacter));
}

std::optional<QString> notConnected(const QDBusConnection& bus)
{
    if (bus.isConnected())
        return std::nullopt;
    // The connection may have no error text to give; the fallback keeps the reason shown to the
    // user from being empty.
    const QString reason = bus.lastError().message();
    return reason.isEmpty() ? u"Not connected to the session bus"_s : reason;
}

} // namespace

DBusNotificationPresenter::DBusNotificationPresenter(QString connectionName, QString appName)
    : m_connectionName(std::move(connectionName))
    , m_appName(std::move(appName))
{
}

// Looked up anew for each request. A name only attaches to a connection opened elsewhere under
// that name; if there is none, the result is unconnected and notConnected() reports it.
QDBusConnection DBusNotificationPresenter::bus() const
{
    return m_connectionName.isEmpty() ? QDBusConnection::sessionBus() : QDBusConnection(m_connectionName);
}

void DBusNotificationPresenter::requestAuthorization(AuthorizationAnswer answer)
{
    const QDBusConnection connection = bus();
    if (const auto error = notConnected(connection)) {
        // Answered later all the same, as when the bus replies.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [answer, error] { answer(false, error); }, Qt::QueuedConnection);
        return;
    }
    // Used as a probe: the server's name and version are ignored, and only whether a reply came
    // counts.
    const auto call = QDBusMessage::createMethodCall(service, path, interface, u"GetServerInformation"_s);
    whenAnswered(connection.asyncCall(call), [answer](const QDBusPendingCall& reply) {
        if (reply.isError())
            answer(false, reply.error().message());
        else
            answer(true, std::nullopt);
    });
}

void DBusNotificationPresenter::show(const NotificationContent& content, ShowAnswer answer)
{
    const QDBusConnection connection = bus();
    if (const auto error = notConnected(connection)) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [answer, error] { answer(error); }, Qt::QueuedConnection);
        return;
    }
    // The body must read exactly as given, so it is escaped where the server
    // would take it as markup.
    const auto capabilities = QDBusMessage::createMethodCall(service, path, interface, u"GetCapabilities"_s);
    whenAnswered(connection.asyncCall(capabilities), [connection, content, answer, appName = m_appName](
                                                         const QDBusPendingCall& capabilitiesReply) {
        const QDBusPendingReply<QStringList> reply(capabilitiesReply);
        // If the capabilities cannot be read, the body is taken as plain text and the notification
        // is still sent.
        const bool markup = !reply.isError() && reply.value().contains(u"body-markup"_s);
        QVariantMap hints;
        if (content.playsSound)
            hints.insert(u"sound-name"_s, u"message-new-instant"_s);
        else
            hints.insert(u"suppress-sound"_s, true);
        auto notify = QDBusMessage::createMethodCall(service, path, interface, u"Notify"_s);
        const QString body = busText(content.body);
        // The argument order and types are fixed by the Notify method. The 0 must be unsigned and
        // asks for a new notification rather than replacing one; the -1 leaves the display time to
        // the server. Only the body is escaped, as the title is never read as markup.
        notify << appName << 0u << QString() << busText(content.title) << (markup ? body.toHtmlEscaped() : body)
               << QStringList() << hints << -1;
        whenAnswered(connection.asyncCall(notify), [answer](const QDBusPendingCall& notifyReply) {
            if (notifyReply.isError())
                answer(notifyReply.error().message());
            else
                answer(std::nullopt);
        });
    });
}
