#pragma once

class MainViewModel;
class QQmlApplicationEngine;
class QQmlEngine;
class SettingsController;

// Lets `import Tonewise` find the module's QML files as well as its C++ types
// (Qt 6.4 does not look among the resources by itself).
void addTonewiseImportPath(QQmlEngine& engine);

// Loads the root screen into `engine`, bound to the view-model it keeps for
// its life and to the controller of the settings form. Returns false when the
// window could not be created.
bool loadRootScreen(QQmlApplicationEngine& engine, MainViewModel& viewModel, SettingsController& settingsController);
