/*
 * Reduces the window's visibility and the application's state to one phase and signals only when
 * that phase changes.
 */
#include "ScenePhase.h"

#include <QGuiApplication>

ScenePhaseWatcher::ScenePhaseWatcher(QWindow& window, QObject* parent)
    : QObject(parent)
    , m_window(&window)
    , m_phase(phaseOf(window.visibility(), QGuiApplication::applicationState()))
{
    connect(&window, &QWindow::visibilityChanged, this, &ScenePhaseWatcher::update);
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, &ScenePhaseWatcher::update);
}

ScenePhase ScenePhaseWatcher::phaseOf(QWindow::Visibility visibility, Qt::ApplicationState state)
{
    // Checked first, since a minimised window is out of sight whatever the application state says.
    if (visibility == QWindow::Hidden || visibility == QWindow::Minimized)
        return ScenePhase::background;
    switch (state) {
    case Qt::ApplicationSuspended:
    case Qt::ApplicationHidden:
        return ScenePhase::background;
    case Qt::ApplicationInactive:
        return ScenePhase::inactive;
    case Qt::ApplicationActive:
        break;
    }
    return ScenePhase::active;
}

void ScenePhaseWatcher::update()
{
    if (!m_window)
        return;
    const ScenePhase phase = phaseOf(m_window->visibility(), QGuiApplication::applicationState());
    if (phase == m_phase)
        return;
    // Stored before the signal, so a slot that calls phase() reads the new value. When both
    // sources report the same change, the second finds the phase equal and stays silent.
    m_phase = phase;
    emit phaseChanged(phase);
}
