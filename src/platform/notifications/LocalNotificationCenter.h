#pragma once

#include "NotificationRequest.h"

#include <QList>
#include <QObject>

class Clock;
class NotificationPresenter;

// The application's pending local notifications. Requests outlast the process:
// they are kept in one file, rewritten atomically after every change, so a
// crash leaves either the old list or the new one. A request whose firing date
// has come is shown by deliverDueRequests(); a request that repeats stays
// pending and is looked up again from that moment, any other one is removed.
// Lives on the main thread, where every call and every answer happens.
class LocalNotificationCenter : public QObject {
    Q_OBJECT

public:
    using AuthorizationAnswer = std::function<void(bool granted, const std::optional<QString>& error)>;

    LocalNotificationCenter(QString filePath, const Clock& clock, NotificationPresenter& presenter,
                            QObject* parent = nullptr);

    // The file is read only when it is a regular file of at most this size,
    // far beyond what any list of reminders needs.
    static constexpr qint64 maxFileBytes = qint64(64) << 20;

    // Over the per-user data folder, the system clock and the session bus.
    static LocalNotificationCenter& shared();
    static QString defaultFilePath();

    QString filePath() const { return m_filePath; }

    void requestAuthorization(AuthorizationAnswer answer);

    // Replaces a pending request with the same identifier. Returns the error
    // when the request is invalid or cannot be kept; it is then not added.
    std::optional<QString> addRequest(const NotificationRequest& request);
    QList<PendingNotificationRequest> pendingRequests() const;
    void removePendingRequests(const QStringList& identifiers);
    void removeAllPendingRequests();

    // Shows every request whose next firing date is not after now; returns how
    // many were handed to the presenter.
    int deliverDueRequests();
    bool hasUpcomingRequest() const;

signals:
    void pendingRequestsChanged();
    // After a delivery attempt; `error` is empty when the notification was shown.
    void deliveryFinished(const QString& identifier, const QString& error);

private:
    struct Entry {
        NotificationRequest request;
        // The next firing date is the first match strictly after this moment:
        // the time of scheduling, then the time of the last delivery.
        QDateTime searchFrom;
    };

    void load();
    std::optional<QString> save(const QList<Entry>& entries) const;
    void replaceEntries(QList<Entry> entries);

    const QString m_filePath;
    const Clock& m_clock;
    NotificationPresenter& m_presenter;
    QList<Entry> m_entries;
};
