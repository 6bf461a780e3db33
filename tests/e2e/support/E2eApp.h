#pragma once

#include <QString>
#include <QTemporaryDir>

class QQuickWindow;

// A private home for the application under test: its settings, data and
// crash reports live in a fresh folder, and it finds no desktop services, so
// a run never touches the user's own files. Must exist before the application.
class PrivateHome {
public:
    PrivateHome();
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
};

// Saves what the window shows as NAME.png in TONEWISE_E2E_SCREENSHOTS, when set.
void saveScreenshot(QQuickWindow* window, const QString& name);
