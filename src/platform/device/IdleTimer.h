#pragma once

#include <QDBusConnection>
#include <QObject>

#include <optional>

// Whether the screen may blank while Tonewise runs: a player holding a guitar
// does not touch the keyboard or mouse for minutes.
class IdleTimer {
public:
    virtual ~IdleTimer() = default;
    virtual void setIdleTimerDisabled(bool disabled) = 0;
};

class NoIdleTimer final : public IdleTimer {
public:
    void setIdleTimerDisabled(bool) override {}
};

// Inhibits the screen saver through org.freedesktop.ScreenSaver on the session
// bus, where a desktop offers it; elsewhere it does nothing. The desktop drops
// the inhibition by itself when the process ends. Main thread only.
class ScreenSaverIdleTimer final : public QObject, public IdleTimer {
    Q_OBJECT

public:
    explicit ScreenSaverIdleTimer(const QDBusConnection& bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);

    void setIdleTimerDisabled(bool disabled) override;

private:
    void inhibit();
    void release();

    QDBusConnection m_bus;
    bool m_wanted = false;
    bool m_pending = false;
    std::optional<uint> m_cookie;
};
