#pragma once

#include "DailyReminder.h"

#include <QObject>
#include <QString>

#include <functional>

class Clock;
class LocalNotificationCenter;

// The daily practice reminder, kept as the centre's pending request
// "dailyReminder". Holds no state of its own. Main thread only: the centre
// answers there too, so a permission answer may change GameSettings directly.
class NotificationManager : public QObject, public DailyReminder {
    Q_OBJECT

public:
    static inline const QString reminderIdentifier = QStringLiteral("dailyReminder");

    using LogLine = std::function<void(const QString& line)>;

    // `log` receives the informational and error lines; by default they go to
    // standard output.
    NotificationManager(LocalNotificationCenter& center, const Clock& clock, LogLine log = {},
                        QObject* parent = nullptr);

    static NotificationManager& shared();

    // `completion` runs later, never inside this call.
    void requestReminderPermission(std::function<void(bool granted)> completion);
    // The same for QML: the answer comes as reminderPermissionAnswered.
    Q_INVOKABLE void requestReminderPermission();
    Q_INVOKABLE void scheduleDailyReminder();
    Q_INVOKABLE void cancelTodaysReminder() override;
    Q_INVOKABLE void cancelDailyReminder();

signals:
    void reminderPermissionAnswered(bool granted);

private:
    LocalNotificationCenter& m_center;
    const Clock& m_clock;
    LogLine m_log;
};
