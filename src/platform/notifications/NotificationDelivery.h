#pragma once

#include <QObject>
#include <QTimer>

class LocalNotificationCenter;

// Delivers the centre's due requests while the application runs: at start,
// then on a regular check while any request still has a firing date ahead.
class NotificationDelivery : public QObject {
    Q_OBJECT

public:
    static constexpr int checkIntervalMs = 30'000;

    explicit NotificationDelivery(LocalNotificationCenter& center, QObject* parent = nullptr);

    void start();

private:
    void deliverAndWatch();
    void watch();

    LocalNotificationCenter& m_center;
    // Polled rather than set for the due moment: a timer counts monotonic time,
    // which stands still while the machine sleeps and ignores clock changes.
    QTimer* m_check;
};
