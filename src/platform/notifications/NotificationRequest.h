#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// Local wall-clock fields a calendar trigger matches. A field left out matches
// any value; seconds are always zero.
struct DateComponents {
    std::optional<int> year;
    std::optional<int> month;
    std::optional<int> day;
    std::optional<int> hour;
    std::optional<int> minute;

    // Year, month, day, hour and minute of `moment`, in its own time zone.
    static DateComponents of(const QDateTime& moment);
    bool isValid() const;

    friend bool operator==(const DateComponents&, const DateComponents&) = default;
};

struct CalendarTrigger {
    DateComponents dateComponents;
    bool repeats = false;

    // The first moment strictly after `after` whose date and time, in the time
    // zone `after` is expressed in, match the components; none when no such
    // moment exists.
    std::optional<QDateTime> nextFiringDate(const QDateTime& after) const;

    friend bool operator==(const CalendarTrigger&, const CalendarTrigger&) = default;
};

struct NotificationContent {
    QString title;
    QString body;
    bool playsSound = false;

    friend bool operator==(const NotificationContent&, const NotificationContent&) = default;
};

struct NotificationRequest {
    QString identifier;
    NotificationContent content;
    CalendarTrigger trigger;

    friend bool operator==(const NotificationRequest&, const NotificationRequest&) = default;
};

// A request as the centre holds it: a spent request (a repeating trigger with
// no match left) stays pending without a next firing date.
struct PendingNotificationRequest {
    NotificationRequest request;
    std::optional<QDateTime> nextFiringDate;
};
