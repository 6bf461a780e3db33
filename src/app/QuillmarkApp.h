#pragma once

#include "AppDelegate.h"
#include "AppGraph.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>

#include <memory>

class NotificationDelivery;
class QQuickWindow;

// The application: one delegate that receives the launch, the object graph,
// then one window showing the root screen. Reminders that fall due while it
// runs are shown.
class QuillmarkApp {
public:
    QuillmarkApp(int& argc, char** argv);
    QuillmarkApp(int& argc, char** argv, const AppGraph::Replacements& replacements);
    ~QuillmarkApp();

    int exec();

    QQmlApplicationEngine& engine() { return m_engine; }
    AppGraph& graph() { return *m_graph; }
    // The root screen's window; null when it could not be created.
    QQuickWindow* window() const;

private:
    QGuiApplication m_application;
    AppDelegate m_delegate;
    std::unique_ptr<NotificationDelivery> m_notificationDelivery;
    std::unique_ptr<AppGraph> m_graph;
    QQmlApplicationEngine m_engine; // goes before the graph whose objects it shows
};
