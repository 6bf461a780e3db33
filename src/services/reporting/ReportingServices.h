#pragma once

#include "CrashReporter.h"

// The reporting clients of the process: crash reports kept on disk, and usage
// analytics, which collect nothing.
namespace ReportingServices {

// The deployment's folder for crash reports, or the per-user data folder.
QString defaultCrashReportsFolder();

// Starts the clients; called once, first, at launch.
void configure(const QString& crashReportsFolder = defaultCrashReportsFolder());

CrashReporter& crashReporter();

// Analytics are never collected; the switch exists for the launch sequence.
void setAnalyticsCollectionEnabled(bool enabled);
bool isAnalyticsCollectionEnabled();

} // namespace ReportingServices
