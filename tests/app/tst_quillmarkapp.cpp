/*
 * Builds the complete application twice, each time with its own temporary home, and drives it
 * through its real window. The first test looks at the state right after launch: one root window,
 * its title, crash reports on and analytics off. The second steers the view model into a game and
 * minimises the window in two phases to see which of them reacts. The environment has to be set
 * before QuillmarkApp is constructed.
 */
#include "FakedGraph.h"
#include "GameSettings.h"
#include "MainViewModel.h"
#include "QuillmarkApp.h"
#include "ReportingServices.h"

#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// Starts the whole application the way main() does, in a private home.
class TestQuillmarkApp : public QObject {
    Q_OBJECT

private slots:
    void launchShowsOneWindowWithReportingConfigured()
    {
        QTemporaryDir home;
        qputenv("XDG_CONFIG_HOME", home.filePath(u"config"_s).toLocal8Bit());
        qputenv("XDG_DATA_HOME", home.filePath(u"data"_s).toLocal8Bit());
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent");

        // Declared before the app so that they outlive it: a Qt application object keeps referring
        // to argc and argv.
        int argc = 1;
        char name[] = "tonewise";
        char* argv[] = {name, nullptr};
        QuillmarkApp app(argc, argv);

        QCOMPARE(app.engine().rootObjects().size(), 1);
        auto* window = qobject_cast<QQuickWindow*>(app.engine().rootObjects().constFirst());
        QVERIFY(window);
        QCOMPARE(window->title(), u"Tonewise"_s);
        QVERIFY(ReportingServices::crashReporter().isCrashCollectionEnabled());
        QVERIFY(!ReportingServices::isAnalyticsCollectionEnabled());
        QVERIFY(QTest::qWaitForWindowExposed(window));
    }

    // Minimised, the window is out of sight: a game in progress pauses, and
    // showing the window again leaves the pause menu up.
    void minimisedWindowPausesTheGame()
    {
        QTemporaryDir home;
        qputenv("XDG_CONFIG_HOME", home.filePath(u"config"_s).toLocal8Bit());
        qputenv("XDG_DATA_HOME", home.filePath(u"data"_s).toLocal8Bit());

        int argc = 1;
        char name[] = "tonewise";
        char* argv[] = {name, nullptr};
        FakedGraph faked;
        faked.replacements.clock = nullptr;
        QuillmarkApp app(argc, argv, faked.replacements);
        MainViewModel& vm = app.graph().viewModel();
        app.graph().settings().setHasSeenOnboarding(true);
        QQuickWindow* window = app.window();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QTRY_VERIFY(vm.hasMicrophoneAccess());

        window->showMinimized();
        // A check that nothing changed would pass at once, so the wait gives a wrong pause time to
        // show itself.
        QTest::qWait(50);
        QCOMPARE(vm.phase(), MainViewModel::Phase::Start); // nothing to pause
        window->showNormal();
        QVERIFY(QTest::qWaitForWindowExposed(window));

        vm.startGame();
        // Called directly to reach Playing without sitting through the countdown.
        vm.countdownEnded();
        QCOMPARE(vm.phase(), MainViewModel::Phase::Playing);
        window->showMinimized();
        QTRY_COMPARE(vm.phase(), MainViewModel::Phase::Paused);
        window->showNormal();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // The same kind of wait: a resume triggered by showing the window would have happened by
        // now.
        QTest::qWait(50);
        QCOMPARE(vm.phase(), MainViewModel::Phase::Paused);
        vm.quitFromPause();
    }
};

// No application object comes from the macro, because each test makes its own and Qt allows one at
// a time.
QTEST_APPLESS_MAIN(TestQuillmarkApp)
#include "tst_quillmarkapp.moc"
