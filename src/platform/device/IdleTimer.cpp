/*
 * Keeps at most one screen saver inhibition, sending Inhibit or UnInhibit as the wish changes and
 * leaving a change made before Inhibit is answered to the reply handler.
 */
#include "IdleTimer.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

using namespace Qt::StringLiterals;

namespace {
const auto service = u"org.freedesktop.ScreenSaver"_s;
const auto path = u"/org/freedesktop/ScreenSaver"_s;
} // namespace

ScreenSaverIdleTimer::ScreenSaverIdleTimer(const QDBusConnection& bus, QObject* parent)
    : QObject(parent)
    , m_bus(bus)
{
}

void ScreenSaverIdleTimer::setIdleTimerDisabled(bool disabled)
{
    m_wanted = disabled;
    // While a reply is pending neither branch runs, so switching off and on again before it
    // arrives sends nothing more.
    if (disabled && !m_cookie && !m_pending)
        inhibit();
    else if (!disabled && m_cookie)
        release();
}

void ScreenSaverIdleTimer::inhibit()
{
    if (!m_bus.isConnected())
        return;
    auto message = QDBusMessage::createMethodCall(service, path, service, u"Inhibit"_s);
    message << u"Tonewise"_s << u"Listening to the guitar"_s;
    m_pending = true;
    // Asynchronous, so a bus without the service costs nothing at start-up.
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(message), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
        watcher->deleteLater();
        m_pending = false;
        const QDBusPendingReply<uint> reply = *watcher;
        // An error leaves neither a cookie nor a pending mark, so the next wish to disable the
        // timer asks again.
        if (reply.isError())
            return;
        m_cookie = reply.value();
        // The wish was withdrawn while the call was under way, and only now is there a cookie to
        // give back.
        if (!m_wanted)
            release();
    });
}

void ScreenSaverIdleTimer::release()
{
    auto message = QDBusMessage::createMethodCall(service, path, service, u"UnInhibit"_s);
    message << *m_cookie;
    m_bus.call(message, QDBus::NoBlock);
    m_cookie.reset();
}
