/*
 * Checks how FileCrashReporter turns recorded errors into JSON files, one for each recorded error,
 * and when it must write nothing. The tests point it at a fresh temporary directory and judge it
 * mainly by what is on disk, not by what the reporter says. Order matters in the calls: collection
 * has to be switched on first, and a custom value is added to a report that an earlier recordError
 * made. The last test reaches the reporter through ReportingServices instead of building one.
 */
#include "CrashReporter.h"
#include "ReportingServices.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

using namespace Qt::StringLiterals;

namespace {

// Reads the reports in order of file name. A missing folder gives an empty list, and a file that
// is not valid JSON still counts, as an empty object, so size checks notice it.
QList<QJsonObject> reportsIn(const QString& folder)
{
    QList<QJsonObject> reports;
    const QDir dir(folder);
    for (const QString& name : dir.entryList({u"*.json"_s}, QDir::Files, QDir::Name)) {
        QFile file(dir.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            reports.append(QJsonDocument::fromJson(file.readAll()).object());
    }
    return reports;
}

} // namespace

class TestCrashReporter : public QObject {
    Q_OBJECT

private slots:
    void recordsOnlyWhileCollectionIsOn();
    void reportsArePrivateToTheUser();
    void unwritableFolderIsSurvived();
    void linkedFolderIsNotFollowed();
    void acceptsCallsFromManyThreads();
    void configureUsesTheGivenFolder();
};

void TestCrashReporter::recordsOnlyWhileCollectionIsOn()
{
    QTemporaryDir root;
    const QString folder = root.filePath(u"crash-reports"_s);
    FileCrashReporter reporter(folder);

    // Nothing has enabled collection yet, so this error must leave no report.
    reporter.recordError(u"Device busy"_s);
    QVERIFY(reportsIn(folder).isEmpty());

    reporter.setCrashCollectionEnabled(true);
    reporter.recordError(u"Device busy"_s);
    // The value comes first and the key second. Both calls follow recordError, yet they must end
    // up in its report under customKeys without making a second file.
    reporter.setCustomValue(u"startAudioEngine"_s, u"Function"_s);
    reporter.setCustomValue(u"Device busy"_s, u"ErrorDescription"_s);

    const auto reports = reportsIn(folder);
    QCOMPARE(reports.size(), 1);
    QCOMPARE(reports[0][u"error"_s].toString(), u"Device busy"_s);
    const QJsonObject keys = reports[0][u"customKeys"_s].toObject();
    QCOMPARE(keys[u"Function"_s].toString(), u"startAudioEngine"_s);
    QCOMPARE(keys[u"ErrorDescription"_s].toString(), u"Device busy"_s);

    reporter.setCrashCollectionEnabled(false);
    reporter.recordError(u"Another"_s);
    reporter.setCustomValue(u"changed"_s, u"Function"_s);
    // Compares whole contents, so it catches a changed Function value as well as an extra report.
    QCOMPARE(reportsIn(folder), reports);
    // Lists files of every extension, whereas reportsIn would overlook a temporary file not named
    // *.json.
    QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 1); // nothing half written left behind
}

void TestCrashReporter::reportsArePrivateToTheUser()
{
    QTemporaryDir root;
    // Neither "nested" nor the folder inside it exists, so the reporter has to create both levels.
    const QString folder = root.filePath(u"nested/crash-reports"_s);
    FileCrashReporter reporter(folder);
    reporter.setCrashCollectionEnabled(true);
    reporter.recordError(u"x"_s);

    // Qt reports the owner's rights a second time as those of the current user, so both sets are
    // expected. The comparison is exact: a single group or other bit fails it. The folder needs
    // the execute bit to be entered; the report must not have it.
    const auto ownerOnlyFolder = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
        | QFile::ReadUser | QFile::WriteUser | QFile::ExeUser;
    QCOMPARE(QFile::permissions(folder), ownerOnlyFolder);
    const QString report = QDir(folder).filePath(QDir(folder).entryList(QDir::Files).constFirst());
    QCOMPARE(QFile::permissions(report), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
}

void TestCrashReporter::unwritableFolderIsSurvived()
{
    QTemporaryDir root;
    const QString blocker = root.filePath(u"file"_s);
    QFile(blocker).open(QIODevice::WriteOnly);
    // A path through a plain file fails for every user, including root, whom permission bits would
    // not stop.
    FileCrashReporter reporter(blocker + u"/crash-reports"_s); // a folder inside a plain file
    reporter.setCrashCollectionEnabled(true);
    // Must come before the call that warns. It also makes the test fail if the warning never
    // appears.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"Crash reports cannot be kept.*"_s));
    reporter.recordError(u"x"_s);
    reporter.setCustomValue(u"v"_s, u"k"_s);
}

void TestCrashReporter::linkedFolderIsNotFollowed()
{
    QTemporaryDir root;
    const QString elsewhere = root.filePath(u"shared"_s);
    QVERIFY(QDir().mkpath(elsewhere));
    // Noted beforehand, because a reporter that followed the link would narrow the rights of the
    // target folder as well as write into it.
    const auto shared = QFile::permissions(elsewhere);
    const QString folder = root.filePath(u"crash-reports"_s);
    QVERIFY(QFile::link(elsewhere, folder));

    FileCrashReporter reporter(folder);
    reporter.setCrashCollectionEnabled(true);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"Crash reports cannot be kept.*link.*"_s));
    reporter.recordError(u"x"_s);
    QCOMPARE(QFile::permissions(elsewhere), shared);
    QVERIFY(QDir(elsewhere).isEmpty());
}

void TestCrashReporter::acceptsCallsFromManyThreads()
{
    QTemporaryDir root;
    FileCrashReporter reporter(root.path());
    reporter.setCrashCollectionEnabled(true);
    QList<QThread*> threads;
    for (int t = 0; t < 4; ++t) {
        // The thread number is captured by value because the loop goes on changing t. The reporter
        // can be captured by reference because the threads are waited for before it goes out of
        // scope.
        threads.append(QThread::create([&reporter, t] {
            for (int i = 0; i < 10; ++i) {
                reporter.recordError(u"thread %1 error %2"_s.arg(t).arg(i));
                reporter.setCustomValue(QString::number(i), u"Function"_s);
            }
        }));
        threads.last()->start();
    }
    for (QThread* thread : threads) {
        QVERIFY(thread->wait(10'000));
        delete thread;
    }
    // Four threads with ten errors each make 40 reports, so no two may share a file name. Which
    // report receives which custom value depends on timing and is not checked.
    QCOMPARE(reportsIn(root.path()).size(), 40);
}

void TestCrashReporter::configureUsesTheGivenFolder()
{
    QTemporaryDir root;
    // Comes before crashReporter() is used, so that the report lands in the temporary folder.
    ReportingServices::configure(root.path());
    ReportingServices::setAnalyticsCollectionEnabled(false);
    QVERIFY(!ReportingServices::isAnalyticsCollectionEnabled());
    ReportingServices::crashReporter().setCrashCollectionEnabled(true);
    ReportingServices::crashReporter().recordError(u"e"_s);
    QCOMPARE(reportsIn(root.path()).size(), 1);
    QVERIFY(ReportingServices::defaultCrashReportsFolder().endsWith(u"Tonewise/crash-reports"_s));
}

QTEST_APPLESS_MAIN(TestCrashReporter)
#include "tst_crashreporter.moc"
