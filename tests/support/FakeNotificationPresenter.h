#pragma once

#include "NotificationPresenter.h"

#include <QCoreApplication>
#include <QList>

// Records what it is asked to show and answers on the event queue, as the
// desktop does; tests deliver the answers with QCoreApplication::sendPostedEvents().
class FakeNotificationPresenter final : public NotificationPresenter {
public:
    void requestAuthorization(AuthorizationAnswer answer) override
    {
        ++authorizationRequests;
        later([answer, granted = granted, error = authorizationError] { answer(granted, error); });
    }

    void show(const NotificationContent& content, ShowAnswer answer) override
    {
        shown.append(content);
        later([answer, error = showError] { answer(error); });
    }

    bool granted = true;
    std::optional<QString> authorizationError;
    std::optional<QString> showError;
    int authorizationRequests = 0;
    QList<NotificationContent> shown;

private:
    template <typename F>
    static void later(F f)
    {
        QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(f), Qt::QueuedConnection);
    }
};
