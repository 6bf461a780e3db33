/*
 * Drives the centre's delivery from a repeating timer that runs only while some request still has
 * a firing date ahead. Each tick delivers what is due and then decides whether to go on; a change
 * to the pending list only decides.
 */
#include "NotificationDelivery.h"

#include "LocalNotificationCenter.h"

#include <QDebug>

using namespace Qt::StringLiterals;

NotificationDelivery::NotificationDelivery(LocalNotificationCenter& center, QObject* parent)
    : QObject(parent)
    , m_center(center)
    , m_check(new QTimer(this))
{
    m_check->setObjectName(u"notificationCheck"_s);
    m_check->setInterval(checkIntervalMs);
    connect(m_check, &QTimer::timeout, this, &NotificationDelivery::deliverAndWatch);
    connect(&m_center, &LocalNotificationCenter::pendingRequestsChanged, this, &NotificationDelivery::watch);
    connect(&m_center, &LocalNotificationCenter::deliveryFinished, this,
            [](const QString& identifier, const QString& error) {
                if (!error.isEmpty())
                    qWarning().noquote() << u"Notification %1 could not be shown: %2"_s.arg(identifier, error);
            });
}

void NotificationDelivery::start()
{
    deliverAndWatch();
}

void NotificationDelivery::deliverAndWatch()
{
    m_center.deliverDueRequests();
    watch();
}

void NotificationDelivery::watch()
{
    // A running timer is left alone: start() would begin its interval again, so frequent changes
    // could keep putting the check off.
    if (!m_center.hasUpcomingRequest())
        m_check->stop();
    else if (!m_check->isActive())
        m_check->start();
}
