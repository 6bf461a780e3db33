/*
 * Runs the QML tests with GameHarness registered as a type they can create.
 */
#include "GameHarness.h"
#include "RootScreen.h"

#include <QQmlEngine>
#include <QTemporaryDir>
#include <QtQuickTest>
#include <QtQml/QQmlExtensionPlugin>

Q_IMPORT_QML_PLUGIN(TonewisePlugin)

// Gives the QML tests the Tonewise module and a private home for the shared
// settings.
class Setup : public QObject {
    Q_OBJECT

public slots:
    // Called before the QML engine exists, so the settings paths already point into the temporary
    // folder when a test builds its first harness.
    void applicationAvailable()
    {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home.filePath(QStringLiteral("config"))));
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_home.filePath(QStringLiteral("data"))));
    }

    void qmlEngineAvailable(QQmlEngine* engine)
    {
        addTonewiseImportPath(*engine);
        qmlRegisterType<GameHarness>("TonewiseTest", 1, 0, "GameHarness");
    }

private:
    QTemporaryDir m_home;
};

QUICK_TEST_MAIN_WITH_SETUP(gamescreens, Setup)

#include "tst_gamescreens.moc"
