/*
 * Writes each error recorded while collection is on to a JSON file of its own, and keeps the
 * newest report in memory so that custom keys set afterwards can be added by writing that file
 * again. One mutex guards the state and is held during the file work too, so calls from several
 * threads write one after another. Collection starts off; errors are dropped until it is turned
 * on, but custom keys are remembered.
 */
#include "CrashReporter.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

#include <cstdio>

using namespace Qt::StringLiterals;

FileCrashReporter::FileCrashReporter(QString folder)
    : m_folder(std::move(folder))
{
}

QString FileCrashReporter::folder() const
{
    QMutexLocker lock(&m_mutex);
    return m_folder;
}

void FileCrashReporter::setFolder(const QString& folder)
{
    QMutexLocker lock(&m_mutex);
    m_folder = folder;
    // Forgotten with the old folder; otherwise the next custom key would write the old report into
    // the new one.
    m_lastReportFile.clear();
}

void FileCrashReporter::setCrashCollectionEnabled(bool enabled)
{
    QMutexLocker lock(&m_mutex);
    m_collectionEnabled = enabled;
}

bool FileCrashReporter::isCrashCollectionEnabled() const
{
    QMutexLocker lock(&m_mutex);
    return m_collectionEnabled;
}

void FileCrashReporter::recordError(const QString& errorDescription)
{
    QMutexLocker lock(&m_mutex);
    if (!m_collectionEnabled)
        return;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // The sequence number keeps names apart within one millisecond: two such errors end in -1 and
    // -2.
    const QString fileName = u"report-%1-%2.json"_s.arg(now.toString(u"yyyyMMdd-HHmmss-zzz"_s)).arg(++m_sequence);
    QJsonObject report{
        {u"recordedAt"_s, now.toString(Qt::ISODateWithMs)},
        {u"error"_s, errorDescription},
        {u"customKeys"_s, m_customValues},
    };
    // Remembered only once its file exists, so setCustomValue never rewrites a report that could
    // not be written.
    if (writeReport(fileName, report)) {
        m_lastReportFile = fileName;
        m_lastReport = report;
    }
}

void FileCrashReporter::setCustomValue(const QString& value, const QString& key)
{
    QMutexLocker lock(&m_mutex);
    // Kept even while collection is off, so a report recorded later carries it. Setting a key
    // again replaces its value.
    m_customValues.insert(key, value);
    if (!m_collectionEnabled || m_lastReportFile.isEmpty())
        return;
    m_lastReport.insert(u"customKeys"_s, m_customValues);
    writeReport(m_lastReportFile, m_lastReport);
}

// The caller must hold m_mutex, which guards m_folder. Locking it here again would deadlock, as
// QMutex is not recursive.
bool FileCrashReporter::writeReport(const QString& fileName, const QJsonObject& report) const
{
    constexpr auto ownerOnlyFolder = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    constexpr auto ownerOnlyFile = QFile::ReadOwner | QFile::WriteOwner;

    // Not followed: the folder a link names is not Tonewise's to make private.
    if (QFileInfo(m_folder).isSymLink()) {
        qWarning().noquote() << u"Crash reports cannot be kept: %1 is a link to another folder"_s.arg(m_folder);
        return false;
    }
    const QDir dir(m_folder);
    if (!dir.exists() && !QDir().mkpath(m_folder)) {
        qWarning().noquote() << u"Crash reports cannot be kept: cannot create %1"_s.arg(m_folder);
        return false;
    }
    // Applied on each write, so a folder that already existed or was just made with default
    // permissions becomes private before a report goes in.
    QFile::setPermissions(m_folder, ownerOnlyFolder);

    // Written beside the report, created private, then renamed over it so a
    // report is never seen half written.
    const QString path = dir.filePath(fileName);
    const QString partial = path + u".part"_s;
    // NewOnly refuses an existing file, so a partial file left by an interrupted write would block
    // this one.
    QFile::remove(partial);
    QFile file(partial);
    // The flush brings out errors of buffered data, such as a full disk, before the rename can
    // replace a good report.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, ownerOnlyFile)
        || file.write(QJsonDocument(report).toJson(QJsonDocument::Indented)) < 0 || !file.flush()) {
        qWarning().noquote() << u"Crash report cannot be written to %1: %2"_s.arg(m_folder, file.errorString());
        file.close();
        QFile::remove(partial);
        return false;
    }
    file.close();
    // std::rename replaces an existing file on POSIX systems, while QFile::rename refuses to;
    // setCustomValue needs this to write the same report again.
    if (std::rename(QFile::encodeName(partial).constData(), QFile::encodeName(path).constData()) != 0) {
        QFile::remove(partial);
        return false;
    }
    return true;
}
