#pragma once

#include "AppDelegate.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>

#include <memory>

class NotificationDelivery;

// The application: one delegate that receives the launch, then one window
// showing the root screen. Reminders that fall due while it runs are shown.
class QuillmarkApp {
public:
    QuillmarkApp(int& argc, char** argv);
    ~QuillmarkApp();

    int exec();

    QQmlApplicationEngine& engine() { return m_engine; }

private:
    QGuiApplication m_application;
    AppDelegate m_delegate;
    std::unique_ptr<NotificationDelivery> m_notificationDelivery;
    QQmlApplicationEngine m_engine;
};
