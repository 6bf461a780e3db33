#pragma once

#include <QObject>
#include <QString>

class CrashReporter;
class GameSettings;
class KeyValueStore;

// The player's consent to crash reports and what each consent event does to
// the stored refusal and to crash collection. The settings screen forwards the
// player's own changes of "Disable Crash Reports" and the consent answers; the
// audio side forwards an engine failure and the "Send Crash Report" choice.
// Main thread only, like GameSettings.
class CrashReportConsent : public QObject {
    Q_OBJECT

public:
    CrashReportConsent(GameSettings& settings, CrashReporter& reporter, QObject* parent = nullptr);

    // At launch, before GameSettings exists: collection is on unless the
    // stored refusal says otherwise.
    static void applyAtLaunch(const KeyValueStore& store, CrashReporter& reporter);

    // The player turned "Disable Crash Reports" on or off. Returns whether the
    // consent question is to be asked now.
    Q_INVOKABLE bool crashReportsSwitchChanged(bool disabled);
    Q_INVOKABLE void consentAnswered(bool consents);

    void reportAudioEngineError(const QString& errorDescription);
    void sendCrashReport(const QString& errorDescription);

private:
    void record(const QString& errorDescription);

    GameSettings& m_settings;
    CrashReporter& m_reporter;
};
