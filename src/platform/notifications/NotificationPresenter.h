#pragma once

#include "NotificationRequest.h"

#include <functional>
#include <optional>

// Shows notifications on the desktop. Answers arrive later, on the thread that
// owns the presenter (the main thread), never inside the call.
class NotificationPresenter {
public:
    using AuthorizationAnswer = std::function<void(bool granted, const std::optional<QString>& error)>;
    using ShowAnswer = std::function<void(const std::optional<QString>& error)>;

    virtual ~NotificationPresenter() = default;
    virtual void requestAuthorization(AuthorizationAnswer answer) = 0;
    virtual void show(const NotificationContent& content, ShowAnswer answer) = 0;
};
