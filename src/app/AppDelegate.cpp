/*
 * Starts the reporting clients on the chosen crash folder, keeps analytics off and lets the stored
 * consent govern the crash reporter.
 */
#include "AppDelegate.h"

#include "CrashReportConsent.h"
#include "KeyValueStore.h"
#include "ReportingServices.h"

// An empty folder selects the default one. The store is kept by reference and must outlive the
// delegate.
AppDelegate::AppDelegate(const KeyValueStore& store, QString crashReportsFolder)
    : m_store(store)
    , m_crashReportsFolder(crashReportsFolder.isEmpty() ? ReportingServices::defaultCrashReportsFolder()
                                                        : std::move(crashReportsFolder))
{
}

bool AppDelegate::applicationDidFinishLaunching()
{
    ReportingServices::configure(m_crashReportsFolder);
    ReportingServices::setAnalyticsCollectionEnabled(false);
    CrashReportConsent::applyAtLaunch(m_store, ReportingServices::crashReporter());
    return true;
}
