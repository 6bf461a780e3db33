/*
 * Turns each consent event into changes to two things: the refusal stored through GameSettings and
 * the collection switch of the reporter. An answer sets both; lifting the refusal with the switch
 * changes only the stored value and leaves collection to the answer that follows. An engine
 * failure is recorded at once while no refusal stands, and otherwise only when the player chooses
 * to send it, which also withdraws the refusal.
 */
#include "CrashReportConsent.h"

#include "CrashReporter.h"
#include "GameSettings.h"
#include "KeyValueStore.h"

using namespace Qt::StringLiterals;

CrashReportConsent::CrashReportConsent(GameSettings& settings, CrashReporter& reporter, QObject* parent)
    : QObject(parent)
    , m_settings(settings)
    , m_reporter(reporter)
{
}

void CrashReportConsent::applyAtLaunch(const KeyValueStore& store, CrashReporter& reporter)
{
    reporter.setCrashCollectionEnabled(!store.boolValue(GameSettings::isCrashlyticsDisabledKey));
}

bool CrashReportConsent::crashReportsSwitchChanged(bool disabled)
{
    m_settings.setIsCrashlyticsDisabled(disabled);
    // True makes the caller put the question; until consentAnswered runs, collection stays as it
    // was.
    if (!disabled)
        return true;
    m_settings.setIsCrashlyticsEnabled(false);
    m_reporter.setCrashCollectionEnabled(false);
    return false;
}

void CrashReportConsent::consentAnswered(bool consents)
{
    if (consents) {
        m_settings.setIsCrashlyticsDisabled(false);
        m_reporter.setCrashCollectionEnabled(true);
        return;
    }
    m_settings.setIsCrashlyticsDisabled(true);
    m_reporter.setCrashCollectionEnabled(false);
    // "No" puts the switch back on, and turning it on has effects of its own.
    crashReportsSwitchChanged(true);
}

void CrashReportConsent::reportAudioEngineError(const QString& errorDescription)
{
    if (!m_settings.isCrashlyticsDisabled())
        record(errorDescription);
}

void CrashReportConsent::sendCrashReport(const QString& errorDescription)
{
    if (!m_settings.isCrashlyticsDisabled())
        return;
    // Collection has to be on before record(), because FileCrashReporter drops errors while it is
    // off.
    m_settings.setIsCrashlyticsDisabled(false);
    m_reporter.setCrashCollectionEnabled(true);
    record(errorDescription);
}

void CrashReportConsent::record(const QString& errorDescription)
{
    // setCustomValue takes the value first and the key second. Set after the error, both keys
    // still reach it, since the reporter adds them to the report recorded last.
    m_reporter.recordError(errorDescription);
    m_reporter.setCustomValue(u"startAudioEngine"_s, u"Function"_s);
    m_reporter.setCustomValue(errorDescription, u"ErrorDescription"_s);
}
