#pragma once

#include "NotificationPresenter.h"

class QDBusConnection;

// Desktop notifications through org.freedesktop.Notifications. Permission is
// granted when that service answers on the bus.
class DBusNotificationPresenter final : public NotificationPresenter {
public:
    // An empty name means the session bus; tests name a connection of their own.
    explicit DBusNotificationPresenter(QString connectionName = {}, QString appName = QStringLiteral("Tonewise"));

    void requestAuthorization(AuthorizationAnswer answer) override;
    void show(const NotificationContent& content, ShowAnswer answer) override;

private:
    QDBusConnection bus() const;

    QString m_connectionName;
    QString m_appName;
};
