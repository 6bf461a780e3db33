/*
 * Redirects the application's configuration, data and session bus through environment variables,
 * and writes window grabs to a folder when one is named.
 */
#include "E2eApp.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QQuickWindow>

using namespace Qt::StringLiterals;

PrivateHome::PrivateHome()
{
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir.filePath(u"config"_s)));
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_dir.filePath(u"data"_s)));
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent");
}

void saveScreenshot(QQuickWindow* window, const QString& name)
{
    const QString folder = qEnvironmentVariable("TONEWISE_E2E_SCREENSHOTS");
    if (folder.isEmpty() || !window)
        return;
    QDir().mkpath(folder);
    const QString file = QDir(folder).filePath(name + u".png"_s);
    // A failed save is reported as a warning and does not stop the test run.
    if (!window->grabWindow().save(file))
        qWarning("Could not save the screenshot %s", qPrintable(file));
}
