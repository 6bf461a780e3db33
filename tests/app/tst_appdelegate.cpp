/*
 * Launches an AppDelegate over a temporary settings file and checks that the stored refusal
 * decides whether crash reports are collected. Each data row supplies the file's bytes and the
 * expected state. The outcome is read back through the static accessors of ReportingServices, so
 * it is process-wide state that the launch has to set.
 */
#include "AppDelegate.h"
#include "KeyValueStore.h"
#include "ReportingServices.h"
#include "TempSettingsFile.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class TestAppDelegate : public QObject {
    Q_OBJECT

private slots:
    void launchAppliesTheStoredConsent_data();
    void launchAppliesTheStoredConsent();
};

void TestAppDelegate::launchAppliesTheStoredConsent_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<bool>("collecting");

    QTest::newRow("first launch, empty store") << QByteArray() << true;
    QTest::newRow("reports refused") << QByteArray("[General]\nisCrashlyticsDisabled=true\n") << false;
    QTest::newRow("refusal withdrawn") << QByteArray("[General]\nisCrashlyticsDisabled=false\n") << true;
    // Only the refusal counts; the other flag is never read.
    QTest::newRow("enabled flag off") << QByteArray("[General]\nisCrashlyticsEnabled=false\n") << true;
}

void TestAppDelegate::launchAppliesTheStoredConsent()
{
    QFETCH(QByteArray, settings);
    QFETCH(bool, collecting);

    TempSettingsFile file(settings);
    const KeyValueStore store(file.path());
    QTemporaryDir reports;
    AppDelegate delegate(store, reports.path());
    QVERIFY(delegate.applicationDidFinishLaunching());

    // The cast checks the reporter's concrete type, since folder() is read from FileCrashReporter;
    // on null, QVERIFY returns before the pointer is used.
    auto* reporter = dynamic_cast<FileCrashReporter*>(&ReportingServices::crashReporter());
    QVERIFY(reporter);
    QCOMPARE(reporter->folder(), reports.path());
    QCOMPARE(reporter->isCrashCollectionEnabled(), collecting);
    // Analytics stays off in every row, even where crash reports are collected.
    QCOMPARE(ReportingServices::isAnalyticsCollectionEnabled(), false);
}

QTEST_GUILESS_MAIN(TestAppDelegate)
#include "tst_appdelegate.moc"
