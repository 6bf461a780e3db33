#include "ReportingServices.h"

#include <QDir>
#include <QStandardPaths>

#include <memory>

using namespace Qt::StringLiterals;

namespace ReportingServices {
namespace {
std::unique_ptr<FileCrashReporter>& instance()
{
    static std::unique_ptr<FileCrashReporter> reporter;
    return reporter;
}
} // namespace

QString defaultCrashReportsFolder()
{
    const QString deployed = QStringLiteral(TONEWISE_CRASH_REPORTS_DIR);
    if (!deployed.isEmpty())
        return deployed;
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(u"Tonewise/crash-reports"_s);
}

void configure(const QString& folder)
{
    instance() = std::make_unique<FileCrashReporter>(folder);
}

CrashReporter& crashReporter()
{
    if (!instance())
        configure();
    return *instance();
}

void setAnalyticsCollectionEnabled(bool)
{
}

bool isAnalyticsCollectionEnabled()
{
    return false;
}

} // namespace ReportingServices
