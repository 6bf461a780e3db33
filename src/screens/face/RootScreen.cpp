/*
 * Starts the QML side: the import path and the initial properties must be in place before the
 * load, since the root object is created with them.
 */
#include "RootScreen.h"

#include "MainViewModel.h"
#include "SettingsController.h"

#include <QQmlApplicationEngine>

using namespace Qt::StringLiterals;

void addTonewiseImportPath(QQmlEngine& engine)
{
    engine.addImportPath(u"qrc:/qt/qml"_s);
}

bool loadRootScreen(QQmlApplicationEngine& engine, MainViewModel& viewModel, SettingsController& settingsController)
{
    addTonewiseImportPath(engine);
    engine.setInitialProperties({{u"viewModel"_s, QVariant::fromValue(&viewModel)},
                                 {u"settingsController"_s, QVariant::fromValue(&settingsController)}});
    // load() returns nothing, so a grown list of root objects is the sign of success.
    const qsizetype before = engine.rootObjects().size();
    engine.load(QUrl(u"qrc:/qt/qml/Tonewise/root/Main.qml"_s));
    return engine.rootObjects().size() > before;
}
