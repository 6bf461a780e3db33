#pragma once

// What a finished game asks of the daily reminder: withdraw it when it is due today.
class DailyReminder {
public:
    virtual ~DailyReminder() = default;
    virtual void cancelTodaysReminder() = 0;
};

class NoDailyReminder final : public DailyReminder {
public:
    void cancelTodaysReminder() override {}
};
