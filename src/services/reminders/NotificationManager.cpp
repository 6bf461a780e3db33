/*
 * Keeps the reminder as one request in the notification centre and turns the centre's answers into
 * callbacks, a signal and log lines. Scheduling empties the centre and adds a request for tomorrow
 * at 19:00. Both cancel methods remove it by its identifier, one of them only when the centre says
 * it fires next on today's date.
 */
#include "NotificationManager.h"

#include "Clock.h"
#include "LocalNotificationCenter.h"

#include <QPointer>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

void printLine(const QString& line)
{
    const QByteArray bytes = line.toLocal8Bit() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    // Flushed so that the line appears at once even when standard output is a pipe or a file,
    // which the C library buffers.
    std::fflush(stdout);
}

} // namespace

// The centre and the clock are held by reference and must outlive the manager. An empty log is
// replaced by printLine, because calling an empty std::function throws.
NotificationManager::NotificationManager(LocalNotificationCenter& center, const Clock& clock, LogLine log,
                                         QObject* parent)
    : QObject(parent)
    , m_center(center)
    , m_clock(clock)
    , m_log(log ? std::move(log) : LogLine(printLine))
{
}

NotificationManager& NotificationManager::shared()
{
    static NotificationManager manager(LocalNotificationCenter::shared(), SystemClock::shared());
    return manager;
}

void NotificationManager::requestReminderPermission(std::function<void(bool granted)> completion)
{
    // The lambda holds copies of the log and the completion, not this, so an answer that comes
    // after the manager is gone can still be delivered.
    m_center.requestAuthorization(
        [log = m_log, completion = std::move(completion)](bool granted, const std::optional<QString>& error) {
            if (error)
                log(u"Error requesting authorization: "_s + *error);
            if (completion)
                completion(granted);
        });
}

void NotificationManager::requestReminderPermission()
{
    requestReminderPermission([self = QPointer(this)](bool granted) {
        if (self)
            emit self->reminderPermissionAnswered(granted);
    });
}

void NotificationManager::scheduleDailyReminder()
{
    // Clears all requests in the centre, not just the reminder. If addRequest then fails, none is
    // left pending.
    m_center.removeAllPendingRequests();

    const NotificationContent content{u"Practice Reminder"_s,
                                      u"Don't forget to practice today to keep your streak alive!"_s, true};
    const QDateTime now = m_clock.now();
    // Today at 19:00 is only the fallback for an invalid tomorrow. Scheduling at 08:00 or at 21:30
    // both give the next day at 19:00.
    DateComponents components{now.date().year(), now.date().month(), now.date().day(), 19, 0};
    QDateTime todayAt19 = now;
    todayAt19.setTime(QTime(19, 0));
    const QDateTime tomorrow = todayAt19.addDays(1);
    if (tomorrow.isValid())
        components = DateComponents::of(tomorrow);

    const NotificationRequest request{reminderIdentifier, content, {components, true}};
    if (const auto error = m_center.addRequest(request))
        m_log(u"Error scheduling notification: "_s + *error);
}

void NotificationManager::cancelTodaysReminder()
{
    const QDate today = m_clock.now().date();
    const QList<PendingNotificationRequest> pending = m_center.pendingRequests();
    // Compares dates, not times: at 20:00, with the next firing tomorrow, nothing is removed or
    // logged. A request without a next firing date never counts as due.
    const bool dueToday = std::any_of(pending.cbegin(), pending.cend(), [today](const PendingNotificationRequest& p) {
        return p.nextFiringDate && p.nextFiringDate->date() == today
            && p.request.identifier == reminderIdentifier;
    });
    if (!dueToday)
        return;
    m_center.removePendingRequests({reminderIdentifier});
    m_log(u"Today's notification has been canceled."_s);
}

void NotificationManager::cancelDailyReminder()
{
    m_center.removePendingRequests({reminderIdentifier});
}
