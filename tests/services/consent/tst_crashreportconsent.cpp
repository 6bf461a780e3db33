/*
 * Drives CrashReportConsent through one event per table row and checks the calls made on a fake
 * reporter, the returned question flag and both settings flags. Each row starts from its own
 * temporary settings file. Afterwards a second store reads the same path and a simulated next
 * launch has to reach the matching collection state, so the stored values are tested as well as
 * those in memory.
 */
#include "CrashReportConsent.h"
#include "FakeCrashReporter.h"
#include "GameSettings.h"
#include "KeyValueStore.h"
#include "TempSettingsFile.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestCrashReportConsent : public QObject {
    Q_OBJECT

private slots:
    void consentEvents_data();
    void consentEvents();
};

void TestCrashReportConsent::consentEvents_data()
{
    QTest::addColumn<bool>("refusedBefore");
    QTest::addColumn<QString>("event");
    QTest::addColumn<bool>("refusedAfter");
    QTest::addColumn<bool>("enabledFlagAfter"); // isCrashlyticsEnabled, true before every event
    QTest::addColumn<bool>("showsQuestion");
    QTest::addColumn<QStringList>("calls");

    const QStringList report{u"record Input device lost"_s, u"Function=startAudioEngine"_s,
                             u"ErrorDescription=Input device lost"_s};

    QTest::newRow("launch, nothing stored") << false << u"launch"_s << false << true << false
                                            << QStringList{u"collection on"_s};
    // Launch only passes the stored refusal on to the reporter. It leaves both flags as they were,
    // so refused and enabled can both be true here.
    QTest::newRow("launch, refused") << true << u"launch"_s << true << true << false
                                     << QStringList{u"collection off"_s};
    // Turning the switch on means refusing: collection stops and the enabled flag is cleared.
    QTest::newRow("switch turned on") << false << u"switch on"_s << true << false << false
                                      << QStringList{u"collection off"_s};
    // Turning it off clears the refusal and asks the question, but makes no reporter call;
    // collection is switched on by the "yes" answer.
    QTest::newRow("switch turned off") << true << u"switch off"_s << false << true << true << QStringList{};
    QTest::newRow("consent yes") << false << u"yes"_s << false << true << false << QStringList{u"collection on"_s};
    // Two identical calls are expected, since the list is compared entry by entry.
    QTest::newRow("consent no puts the switch back on")
        << false << u"no"_s << true << false << false << QStringList{u"collection off"_s, u"collection off"_s};
    QTest::newRow("engine fails, reports allowed") << false << u"engine fails"_s << false << true << false << report;
    QTest::newRow("engine fails, reports refused") << true << u"engine fails"_s << true << true << false
                                                   << QStringList{};
    // Sending a report lifts an earlier refusal, and collection must be on before the report is
    // recorded. With reports already allowed, the next row expects no call at all.
    QTest::newRow("send crash report, refused before")
        << true << u"send report"_s << false << true << false << QStringList{u"collection on"_s} + report;
    QTest::newRow("send crash report, already sent") << false << u"send report"_s << false << true << false
                                                     << QStringList{};
}

void TestCrashReportConsent::consentEvents()
{
    QFETCH(bool, refusedBefore);
    QFETCH(QString, event);
    QFETCH(bool, refusedAfter);
    QFETCH(bool, enabledFlagAfter);
    QFETCH(bool, showsQuestion);
    QFETCH(QStringList, calls);

    TempSettingsFile file;
    KeyValueStore store(file.path());
    if (refusedBefore)
        store.setBool(u"isCrashlyticsDisabled"_s, true);
    // Built after the refusal is written, so the settings object finds it already in the store.
    GameSettings settings(store);
    // This has to reach the store, not just the object: rows such as "launch" expect true when the
    // file is read again below.
    settings.setIsCrashlyticsEnabled(true);
    FakeCrashReporter reporter;
    CrashReportConsent consent(settings, reporter);

    // Stays false for events that return nothing, so those rows also expect no question.
    bool asked = false;
    if (event == u"launch")
        CrashReportConsent::applyAtLaunch(store, reporter);
    else if (event == u"switch on")
        asked = consent.crashReportsSwitchChanged(true);
    else if (event == u"switch off")
        asked = consent.crashReportsSwitchChanged(false);
    else if (event == u"yes")
        consent.consentAnswered(true);
    else if (event == u"no")
        consent.consentAnswered(false);
    else if (event == u"engine fails")
        consent.reportAudioEngineError(u"Input device lost"_s);
    else if (event == u"send report")
        consent.sendCrashReport(u"Input device lost"_s);
    else
        QFAIL("unknown event");

    QCOMPARE(reporter.calls, calls);
    QCOMPARE(asked, showsQuestion);
    QCOMPARE(settings.isCrashlyticsDisabled(), refusedAfter);
    QCOMPARE(settings.isCrashlyticsEnabled(), enabledFlagAfter);

    // The stored refusal is what the next launch goes by.
    const KeyValueStore reread(file.path());
    // The first store is still alive here, so its writes must be visible to another store without
    // waiting for its destruction.
    QCOMPARE(reread.boolValue(u"isCrashlyticsDisabled"_s), refusedAfter);
    QCOMPARE(reread.boolValue(u"isCrashlyticsEnabled"_s), enabledFlagAfter);
    // A fresh reporter carries no state over from the event, so its collection state comes from
    // the stored values.
    FakeCrashReporter nextLaunch;
    CrashReportConsent::applyAtLaunch(reread, nextLaunch);
    QCOMPARE(nextLaunch.isCrashCollectionEnabled(), !refusedAfter);
}

QTEST_GUILESS_MAIN(TestCrashReportConsent)
#include "tst_crashreportconsent.moc"
