#pragma once

class MainViewModel;
class QQmlApplicationEngine;

// Loads the root screen into `engine`, bound to the view-model it keeps for
// its life. Returns false when the window could not be created.
bool loadRootScreen(QQmlApplicationEngine& engine, MainViewModel& viewModel);
