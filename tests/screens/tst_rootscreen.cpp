/*
 * Loads the root screen and smaller QML pieces over an AppGraph made of fakes, and checks what
 * reaches QML while a game runs. The tests call the view-model directly, and a TimerDriver moves
 * the fake clock, so a whole game takes little real time. Rendering still runs in real time, which
 * is why some checks wait for a window or a frame. All tests share one private settings folder,
 * and the damaged file put there at the start is repaired by the first test, so the order of the
 * slots matters.
 */
#include "Achievement.h"
#include "AppGraph.h"
#include "FakedGraph.h"
#include "DailyReminder.h"
#include "FakeAudioEngine.h"
#include "FakeClock.h"
#include "FakeCrashReporter.h"
#include "GameRewards.h"
#include "GameSettings.h"
#include "IdleTimer.h"
#include "MainViewModel.h"
#include "Palette.h"
#include "PitchSampler.h"
#include "RandomSource.h"
#include "RootScreen.h"
#include "TimerDriver.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/QQmlExtensionPlugin>

#include <map>

Q_IMPORT_QML_PLUGIN(TonewisePlugin)

using namespace Qt::StringLiterals;

class TestRootScreen : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    // Has to stay the first test. It expects the warning about the damaged file, while in a later
    // test the same warning would count as a failure.
    void repairedSettingsAreToldOnce();
    void rootScreenFollowsAWholeGame();
    void faceGivesTypedState();
    void delegatesLiveAsLongAsTheirNote();
    void waveSamplesReadingsOncePerFrame();

private:
    QTemporaryDir m_home;
};

// The shared settings live in a private home, away from the user's own.
void TestRootScreen::initTestCase()
{
    QVERIFY(m_home.isValid());
    // Set before any graph is built, since a graph opens the settings file found under this
    // folder.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home.filePath(u"config"_s)));
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_home.filePath(u"data"_s)));

    // A settings file holding what Tonewise never writes, read at the first start.
    QDir().mkpath(m_home.filePath(u"config/Tonewise"_s));
    QFile damaged(m_home.filePath(u"config/Tonewise/Tonewise.ini"_s));
    QVERIFY(damaged.open(QIODevice::WriteOnly));
    // The text reaches the disk when the QFile is destroyed at the end of this method, before the
    // first test opens it. The sound entry ahead of the broken one shows that a repair keeps what
    // it can read.
    damaged.write("[General]\ncurrentStreak=4\nbroken=@Variant(" + QByteArray(2000, '(') + ")\n");
}

void TestRootScreen::init()
{
    // QTest forgets these patterns after each test function, so they are set here and not once in
    // initTestCase.
    QTest::failOnWarning(QRegularExpression(u".*"_s));
}

// The repaired settings file is reported over the start screen once; what
// could be read is kept.
void TestRootScreen::repairedSettingsAreToldOnce()
{
    // Announced before the graph is built, because opening the store is what triggers the message.
    // The test also fails if the message doesn't come.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^Your settings file was damaged"_s));
    FakedGraph faked;
    AppGraph graph(faked.replacements);
    QCOMPARE(graph.settings().currentStreak(), 4);
    QQmlApplicationEngine engine;
    QVERIFY(loadRootScreen(engine, graph.viewModel(), graph.settingsController()));
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
    QVERIFY(QTest::qWaitForWindowExposed(window));
    auto* alert = window->findChild<QObject*>(u"settingsRepairedAlert"_s);
    QVERIFY(alert);
    QTRY_VERIFY(alert->property("visible").toBool());
    QVERIFY(!graph.settings().settingsRecoveryMessage().isEmpty());
    // Accepting the alert must clear the message in the settings, and the alert then has to close.
    QMetaObject::invokeMethod(alert, "accept");
    QTRY_VERIFY(graph.settings().settingsRecoveryMessage().isEmpty());
    QTRY_VERIFY(!alert->property("visible").toBool());
}

// Loads the root screen the way the application does, bound to a view-model
// over fakes, and takes it through a game: any QML warning fails the test.
void TestRootScreen::rootScreenFollowsAWholeGame()
{
    FakedGraph faked;
    AppGraph graph(faked.replacements);
    MainViewModel& vm = graph.viewModel();
    QQmlApplicationEngine engine;
    QVERIFY(loadRootScreen(engine, vm, graph.settingsController()));
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
    QVERIFY(window);
    QCOMPARE(window->title(), u"Tonewise"_s);
    QCOMPARE(window->property("viewModel").value<MainViewModel*>(), &vm);
    QVERIFY(QTest::qWaitForWindowExposed(window));

    // The start task asks for the microphone once, after the first frame.
    QTRY_VERIFY(vm.hasMicrophoneAccess());
    QCOMPARE(faked.audio.starts, 1);
    // Gives a repeated request time to show itself. The count must still be 1 afterwards.
    QTest::qWait(100);
    QCOMPARE(faked.audio.starts, 1);

    TimerDriver driver(vm, faked.clock);
    graph.settings().setNotesToBePlayed(20);
    vm.startGame();
    // startGame leaves queued calls behind. They are delivered here so that the phase has reached
    // Countdown before it is checked.
    driver.deliverQueuedCalls();
    QCOMPARE(vm.phase(), MainViewModel::Phase::Countdown);
    vm.countdownEnded();
    driver.advance(5'000);
    // The reading uses the exact frequency of the first note, so the name shown on screen can be
    // compared with the one in the view-model. Five seconds of fake time have passed by then, so
    // there is a note to take.
    vm.handlePitchReading(1.0f, vm.notes().constFirst().note.frequency);
    auto* playedNote = window->findChild<QQuickItem*>(u"playedNote"_s);
    QVERIFY(playedNote);
    QCOMPARE(playedNote->property("text").toString(), vm.playedNote());
    vm.pauseGame();
    vm.setIsGamePaused(true);
    vm.resumeGame();
    // The limit is 120 seconds of the fake clock, so a game that doesn't finish fails here and
    // doesn't hang the test.
    QVERIFY(driver.runUntil(faked.clock.now().addSecs(120), [&] { return vm.shouldShowResultsScreen(); }));
    QCOMPARE(vm.phase(), MainViewModel::Phase::Results);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    vm.setShouldShowResultsScreen(false);
    vm.quitGame();
    QCOMPARE(vm.phase(), MainViewModel::Phase::Start);
}

// What the screens read of the game, through the registered types: every
// value reaches QML with its type, without a warning.
void TestRootScreen::faceGivesTypedState()
{
    // Awards the first two achievements of the catalogue whatever the score, so the count and the
    // first name seen by QML are known in advance.
    struct TwoAwards final : GameRewards {
        void updateStreak() override {}
        QList<Achievement> checkAchievements(qint64, qint64) override { return achievementCatalogue().mid(0, 2); }
    } rewards;
    FakedGraph faked;
    // Must be set before the graph is built from the replacements. The rewards object is declared
    // ahead of the graph and so outlives it.
    faked.replacements.rewards = &rewards;
    AppGraph graph(faked.replacements);
    MainViewModel& vm = graph.viewModel();
    graph.settings().setNotesToBePlayed(20);
    graph.settings().setWillShowFlats(true);

    QQmlEngine engine;
    addTonewiseImportPath(engine);
    QQmlComponent component(&engine);
    component.setData(R"(
        import QtQuick
        import Tonewise
        QtObject {
            required property MainViewModel viewModel
            readonly property int phase: viewModel.phase
            readonly property int falling: viewModel.notes.count
            readonly property bool hasResults: viewModel.hasGameResults
            readonly property int score: viewModel.gameResults.score
            readonly property int total: viewModel.gameResults.totalNotes
            readonly property var missed: viewModel.gameResults.missedNotesByString
            readonly property int awards: viewModel.unlockedAchievements.length
            readonly property string firstAward: awards > 0 ? viewModel.unlockedAchievements[0].name : ""
            readonly property real amplitude: viewModel.pitchTapData.amplitude
            readonly property bool flats: GameSettings.willShowFlats
            readonly property bool sameSettings: GameSettings === viewModel.gameSettings
            readonly property color red: Colors.named("vibRed", false)
            readonly property color darkSilver: Colors.named("Silver", true)
            readonly property real highE: Device.xPosition(5, 500, false)
            readonly property bool canAsk: typeof NotificationManager.requestReminderPermission === "function"
        })",
                      QUrl(u"qrc:/qt/qml/Tonewise/tests/Face.qml"_s));
    QVERIFY2(component.isReady(), qPrintable(component.errorString()));
    // The view-model is a required property, so it has to be given at creation. Setting it
    // afterwards would be too late, and creation would fail.
    std::unique_ptr<QObject> face(component.createWithInitialProperties({{u"viewModel"_s, QVariant::fromValue(&vm)}}));
    QVERIFY(face);
    QCOMPARE(face->property("hasResults").toBool(), false);
    QCOMPARE(face->property("sameSettings").toBool(), true);
    QCOMPARE(face->property("flats").toBool(), true);
    QCOMPARE(face->property("red").value<QColor>(), QColor(Palette::hexValue(u"vibRed"_s)));
    QCOMPARE(face->property("darkSilver").value<QColor>(), QColor(Palette::hexValue(u"Silver"_s, Palette::Scheme::dark)));
    // Guards the check above: if both schemes had the same colour, it would pass even when the
    // dark argument was ignored.
    QVERIFY(face->property("darkSilver").value<QColor>() != QColor(Palette::hexValue(u"Silver"_s)));
    QCOMPARE(face->property("highE").toDouble(), xPosition(GuitarString::highE, 500, false));
    QCOMPARE(face->property("canAsk").toBool(), true);

    TimerDriver driver(vm, faked.clock);
    vm.requestMicrophoneAccess();
    vm.startGame();
    driver.deliverQueuedCalls();
    QCOMPARE(face->property("phase").toInt(), int(MainViewModel::Phase::Countdown));
    vm.countdownEnded();
    driver.advance(3'000);
    QCOMPARE(face->property("falling").toInt(), vm.notes().size());
    // Sent straight from the fake audio engine, so the value passes through the view-model before
    // the QML binding picks it up.
    emit faked.audio.readingAvailable(0.25f, 440.0f);
    QCOMPARE(face->property("amplitude").toFloat(), 0.25f);
    QVERIFY(driver.runUntil(faked.clock.now().addSecs(200), [&] { return vm.shouldShowResultsScreen(); }));

    QCOMPARE(face->property("phase").toInt(), int(MainViewModel::Phase::Results));
    QCOMPARE(face->property("hasResults").toBool(), true);
    // No note is played on purpose in this game, so all 20 are expected to be missed and the score
    // stays 0.
    QCOMPARE(face->property("score").toInt(), 0);
    QCOMPARE(face->property("total").toInt(), 20);
    QCOMPARE(face->property("missed").toMap(), vm.gameResults()->missedNotesByStringVariant());
    QCOMPARE(face->property("awards").toInt(), 2);
    QCOMPARE(face->property("firstAward").toString(), achievementCatalogue().constFirst().name);
}

// A view over the notes keeps each note's delegate from its spawn to its end,
// through the ticks, readiness and hits of the other notes.
void TestRootScreen::delegatesLiveAsLongAsTheirNote()
{
    FakedGraph faked;
    AppGraph graph(faked.replacements);
    MainViewModel& vm = graph.viewModel();
    graph.settings().setNoteDropFrequency(1.5);
    graph.settings().setNotesToBePlayed(20);

    QQmlEngine engine;
    addTonewiseImportPath(engine);
    QQmlComponent component(&engine);
    component.setData(R"(
        import QtQuick
        import Tonewise
        Item {
            id: lanes
            required property MainViewModel viewModel
            Repeater {
                model: lanes.viewModel.notes
                delegate: Item {
                    required property string noteId
                    required property bool wasPlayed
                    objectName: noteId
                }
            }
        })",
                      QUrl(u"qrc:/qt/qml/Tonewise/tests/Lanes.qml"_s));
    QVERIFY2(component.isReady(), qPrintable(component.errorString()));
    std::unique_ptr<QObject> lanes(component.createWithInitialProperties({{u"viewModel"_s, QVariant::fromValue(&vm)}}));
    QVERIFY2(lanes, qPrintable(component.errorString()));

    // A QPointer turns null when its object is destroyed, so the map can remember delegates
    // without keeping them alive, and can later show that they are gone.
    std::map<QString, QPointer<QObject>> delegates; // by note id, the first delegate seen
    int created = 0;
    const auto check = [&] {
        for (const NoteWithGuitarString& note : vm.notes()) {
            const QString id = note.id.toString(QUuid::WithoutBraces);
            QObject* delegate = nullptr;
            for (QQuickItem* item : qobject_cast<QQuickItem*>(lanes.get())->childItems()) {
                if (item->objectName() == id)
                    delegate = item;
            }
            // A failed check inside the lambda returns from the lambda alone. The loop below
            // therefore asks QTest whether the test has failed.
            QVERIFY2(delegate, qPrintable(id));
            // An id already in the map keeps its first delegate, so a delegate that was rebuilt
            // for the same note differs from the stored one and fails the next check. A note seen
            // on 30 steps adds 1 to the count, not 30.
            auto [known, isNew] = delegates.try_emplace(id, delegate);
            created += isNew ? 1 : 0;
            QCOMPARE(known->second.data(), delegate);
            QCOMPARE(delegate->property("wasPlayed").toBool(), note.note.wasPlayed);
        }
    };

    TimerDriver driver(vm, faked.clock);
    vm.requestMicrophoneAccess();
    vm.startGame();
    driver.deliverQueuedCalls();
    vm.countdownEnded();
    // At most 600 steps of 100 ms, which is 60 seconds of fake time. The small steps let the check
    // run many times during the life of a note.
    for (int step = 0; step < 600 && !vm.shouldShowResultsScreen(); ++step) {
        driver.advance(100);
        // Hit every other note as soon as it may be hit.
        for (const NoteWithGuitarString& note : vm.notes()) {
            // Notes are chosen by even octave, so played and unplayed notes are on screen together
            // and a hit on one can be seen to leave the others' delegates alone.
            if (note.note.isReady && !note.note.wasPlayed && note.note.octave % 2 == 0)
                vm.handlePitchReading(1.0f, note.note.frequency);
        }
        check();
        if (QTest::currentTestFailed())
            return;
    }
    QVERIFY(vm.shouldShowResultsScreen());
    // One delegate for each of the 20 notes set above. The steps were fine enough to see them all.
    QCOMPARE(created, 20);
    // Every completed note's delegate is gone with it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (const auto& [id, delegate] : delegates)
        QVERIFY2(!delegate, qPrintable(id));
}

// Readings arrive faster than frames; the sampler publishes at most one
// value per frame, and the latest one.
void TestRootScreen::waveSamplesReadingsOncePerFrame()
{
    FakedGraph faked;
    AppGraph graph(faked.replacements);
    MainViewModel& vm = graph.viewModel();

    QQuickWindow window;
    window.resize(200, 200);
    // Declared after the window, so it is destroyed first and has left its parent item before the
    // window deletes its own children.
    PitchSampler sampler(window.contentItem());
    sampler.setViewModel(&vm);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QSignalSpy frames(&window, &QQuickWindow::frameSwapped);
    QSignalSpy sampled(&sampler, &PitchSampler::sampled);
    for (int frame = 0; frame < 5; ++frame) {
        // Each round sends 20 readings without returning to the event loop, 100 in all. The last
        // of a round has amplitude 0.01 * 20 = 0.2, and the last round has frequency 100 + 4 =
        // 104, which are the values checked at the end.
        for (int reading = 1; reading <= 20; ++reading)
            emit faked.audio.readingAvailable(0.01f * float(reading), 100.0f + float(frame));
        // Counted after the readings are sent, so the wait ends with a frame swapped later than
        // them.
        const qsizetype before = frames.size();
        QTRY_VERIFY(frames.size() > before);
    }
    // The extra one allows for a sample already published for a frame that has not been swapped
    // yet.
    QVERIFY2(sampled.size() <= frames.size() + 1, qPrintable(u"%1 samples, %2 frames"_s.arg(sampled.size()).arg(frames.size())));
    // At least one sample per round, so a sampler that published nothing could not pass the upper
    // limit above unnoticed.
    QVERIFY(sampled.size() >= 5);
    QCOMPARE(sampler.amplitude(), 0.2f);
    QCOMPARE(sampler.frequency(), 104.0f);
}

// The windows and items here need a GUI application, which this macro creates before the first
// test runs.
QTEST_MAIN(TestRootScreen)
#include "tst_rootscreen.moc"
