#pragma once

#include <QObject>
#include <QPointer>
#include <QWindow>

// Where the application's window stands: in front and taking input, shown
// but not taking input, or out of sight.
enum class ScenePhase { active, inactive, background };

// Follows one window: minimised or hidden is the background; shown while
// another application has the input is inactive.
class ScenePhaseWatcher : public QObject {
    Q_OBJECT

public:
    explicit ScenePhaseWatcher(QWindow& window, QObject* parent = nullptr);

    static ScenePhase phaseOf(QWindow::Visibility visibility, Qt::ApplicationState state);
    ScenePhase phase() const { return m_phase; }

signals:
    void phaseChanged(ScenePhase phase);

private:
    void update();

    QPointer<QWindow> m_window;
    ScenePhase m_phase = ScenePhase::active;
};
