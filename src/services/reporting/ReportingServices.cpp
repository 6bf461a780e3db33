/*
 * Hands out one FileCrashReporter for the whole process, which configure points at a folder
 * without replacing it, while the analytics functions ignore the switch and answer false.
 */
#include "ReportingServices.h"

#include <QDir>
#include <QStandardPaths>


using namespace Qt::StringLiterals;

namespace ReportingServices {
namespace {
// Never replaced, so a reference handed out before a later configure stays valid.
FileCrashReporter& instance()
{
    // Built in the default folder on first use, by whichever function comes first; C++ makes that
    // construction thread-safe.
    static FileCrashReporter reporter(defaultCrashReportsFolder());
    return reporter;
}
} // namespace

QString defaultCrashReportsFolder()
{
    // The macro must expand to a string literal, since QStringLiteral accepts nothing else.
    const QString deployed = QStringLiteral(TONEWISE_CRASH_REPORTS_DIR);
    if (!deployed.isEmpty())
        return deployed;
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(u"Tonewise/crash-reports"_s);
}

void configure(const QString& crashReportsFolder)
{
    instance().setFolder(crashReportsFolder);
}

CrashReporter& crashReporter()
{
    return instance();
}

void setAnalyticsCollectionEnabled(bool)
{
}

bool isAnalyticsCollectionEnabled()
{
    return false;
}

} // namespace ReportingServices
