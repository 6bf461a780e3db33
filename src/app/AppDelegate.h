#pragma once

#include <QString>

class KeyValueStore;

// Receives the launch: starts the reporting clients and applies the stored
// crash-report consent before any screen is shown.
class AppDelegate {
public:
    explicit AppDelegate(const KeyValueStore& store, QString crashReportsFolder = {});

    // Always true: the launch goes on.
    bool applicationDidFinishLaunching();

private:
    const KeyValueStore& m_store;
    QString m_crashReportsFolder;
};
