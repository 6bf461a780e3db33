/*
 * Tests the course of a game through MainViewModel: which phase its flags give, how the spawn and
 * tick timers start, stop and restart, how the notes model reports its rows, and what closing the
 * results card sets off. Apart from the window state check, each test builds its own Flow, which
 * joins the view model to a fake clock, fake audio and a temporary settings file. Time passes when
 * the TimerDriver advances that clock, so exact times can be checked without waiting. A test with
 * a _data twin runs once for each row of it.
 */
#include "DailyReminder.h"
#include "FakeAudioEngine.h"
#include "FakeClock.h"
#include "FakeCrashReporter.h"
#include "GameRewards.h"
#include "GameSettings.h"
#include "IdleTimer.h"
#include "KeyValueStore.h"
#include "MainViewModel.h"
#include "RandomSource.h"
#include "StoreReview.h"
#include "TempSettingsFile.h"
#include "TimerDriver.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using Phase = MainViewModel::Phase;

namespace {

// Stands in for the platform's review dialog. A test switches `active` to play a window that is or
// is not in front, and `requests` is a running total, so a second request in the same test shows
// up as 2.
struct CountingStoreReview final : StoreReview {
    bool hasActiveWindow() const override { return active; }
    void requestReview() override { ++requests; }
    bool active = true;
    int requests = 0;
};

// Members are created from top to bottom and destroyed in reverse. The store needs the file's
// path, the settings need the store, and the view model needs all that stands above it, so it must
// stay below them and the driver below it. The constructor's body runs when all of them exist.
struct Flow {
    Flow() { vm.requestMicrophoneAccess(); }

    // Start, countdown over: notes fall.
    void startPlaying()
    {
        // startGame opens the countdown and countdownEnded starts the timers. The queued calls are
        // delivered in between, so that what the start has put on the main queue is not left to
        // arrive during the first advance.
        vm.startGame();
        driver.deliverQueuedCalls();
        vm.countdownEnded();
    }

    // Counts the active timers with this object name, not the timer objects. A stopped timer that
    // is still a child of the view model adds nothing, while two timers running side by side give
    // 2.
    int runningTimers(const QString& name) const
    {
        int running = 0;
        for (const QTimer* timer : vm.findChildren<QTimer*>(name))
            running += timer->isActive() ? 1 : 0;
        return running;
    }

    TempSettingsFile file;
    KeyValueStore store{file.path()};
    GameSettings settings{store};
    FakeClock clock;
    // A fixed seed, so the drawn notes are the same on each run.
    RandomSource random{7};
    FakeAudioEngine audio;
    NoGameRewards rewards;
    NoDailyReminder reminder;
    FakeCrashReporter crashReporter;
    NoIdleTimer idleTimer;
    CountingStoreReview review;
    MainViewModel vm{{settings, clock, random, audio, rewards, reminder, crashReporter, idleTimer, &review}};
    TimerDriver driver{vm, clock};
};

} // namespace

class TestGameFlow : public QObject {
    Q_OBJECT

private slots:
    void phaseFollowsTheFlags_data();
    void phaseFollowsTheFlags();
    void startingATimerAgainReplacesIt();
    void countdownEndingWhilePausedWaitsForTheResume();
    void notesModelChangesRowByRow();
    void pauseTapTogglesAndCardsEndTheGame();
    void reviewIsAskedEveryThirdCardOnce_data();
    void reviewIsAskedEveryThirdCardOnce();
    void backgroundPausesAGameInProgress_data();
    void backgroundPausesAGameInProgress();
    void windowStateGivesTheScenePhase_data();
    void windowStateGivesTheScenePhase();
};

// The derived phase, by which screens select: the overlays' order decides
// when several flags hold at once.
void TestGameFlow::phaseFollowsTheFlags_data()
{
    QTest::addColumn<bool>("showSplash");
    QTest::addColumn<bool>("countdown");
    QTest::addColumn<bool>("results");
    QTest::addColumn<bool>("paused");
    QTest::addColumn<Phase>("phase");

    // The row's four flags are the test's inputs. Read from top to bottom, the rows give the
    // precedence Start, Countdown, Results, Paused, Playing: the first one whose flag holds wins.
    QTest::newRow("start screen") << true << false << false << false << Phase::Start;
    QTest::newRow("start screen wins over stale flags") << true << true << true << true << Phase::Start;
    QTest::newRow("countdown") << false << true << false << false << Phase::Countdown;
    QTest::newRow("countdown covers the pause menu") << false << true << false << true << Phase::Countdown;
    QTest::newRow("countdown covers the results") << false << true << true << false << Phase::Countdown;
    QTest::newRow("playing") << false << false << false << false << Phase::Playing;
    QTest::newRow("paused") << false << false << false << true << Phase::Paused;
    QTest::newRow("results cover the pause menu") << false << false << true << true << Phase::Results;
}

void TestGameFlow::phaseFollowsTheFlags()
{
    QFETCH(bool, showSplash);
    QFETCH(bool, countdown);
    QFETCH(bool, results);
    QFETCH(bool, paused);
    QFETCH(Phase, phase);

    Flow flow;
    QCOMPARE(flow.vm.phase(), Phase::Start);
    QSignalSpy phaseChanges(&flow.vm, &MainViewModel::phaseChanged);
    // startGame is what takes the splash away, so the rows with showSplash skip it and set the
    // other flags on top of the start screen.
    if (!showSplash)
        flow.vm.startGame();
    // endGame must follow startGame and come before the two setters below, which then give the
    // countdown and pause flags the values of the row whatever the calls before have left in them.
    if (results) {
        flow.vm.endGame(); // sets the results and shows the card
        QVERIFY(flow.vm.hasGameResults());
    }
    flow.vm.setIsCountdownActive(countdown);
    flow.vm.setIsGamePaused(paused);
    QCOMPARE(flow.vm.phase(), phase);
    // The signal must stay silent when the flags change behind the start screen, because the
    // derived phase is still Start. In the other rows at least one change must have been
    // announced.
    QCOMPARE(phaseChanges.isEmpty(), phase == Phase::Start);

    // A card without results shows nothing: the flag alone does not select it.
    if (!results && !showSplash && !countdown && !paused) {
        // Reached by the "playing" row alone, where no game has ended and so there are no results
        // to show.
        flow.vm.setShouldShowResultsScreen(true);
        QCOMPARE(flow.vm.phase(), Phase::Playing);
    }
}

void TestGameFlow::startingATimerAgainReplacesIt()
{
    Flow flow;
    flow.settings.setNoteDropFrequency(2.0);
    flow.startPlaying();
    QCOMPARE(flow.runningTimers(u"spawnTimer"_s), 1);
    QCOMPARE(flow.runningTimers(u"gameTick"_s), 1);

    // The second start comes at the same clock time as the first. Each start of the note timer
    // spawns one note at once, which is why two notes exist before any time has passed.
    flow.vm.startNoteTimer();
    flow.vm.startGameLoop();
    QCOMPARE(flow.runningTimers(u"spawnTimer"_s), 1);
    QCOMPARE(flow.runningTimers(u"gameTick"_s), 1);

    // Two notes at once from the two starts, then one every 2 s, not two.
    QCOMPARE(flow.vm.notes().size(), 2);
    // The remaining timer fires at 2 s and 4 s, which makes 2 + 2 = 4 notes. Had the first timer
    // gone on as well, there would be 6. No note leaves the list in this time, as a fall takes 6
    // s.
    flow.driver.advance(4'000);
    QCOMPARE(flow.vm.notes().size(), 4);
}

// Going to the background during the countdown pauses the game; the end of
// the countdown then must not start the notes behind the pause menu, and the
// resume starts one set of timers.
void TestGameFlow::countdownEndingWhilePausedWaitsForTheResume()
{
    Flow flow;
    flow.settings.setNoteDropFrequency(2.0);
    flow.vm.startGame();
    QCOMPARE(flow.vm.phase(), Phase::Countdown);
    // The two calls do separate things: pauseGame stops the play, and the flag is what makes the
    // phase Paused once the countdown no longer covers it.
    flow.vm.pauseGame();
    flow.vm.setIsGamePaused(true);

    flow.vm.countdownEnded();
    QVERIFY(!flow.vm.isCountdownActive());
    QCOMPARE(flow.vm.phase(), Phase::Paused);
    QCOMPARE(flow.runningTimers(u"spawnTimer"_s), 0);
    // Longer than two spawn intervals of 2 s, so a timer started by mistake would have left notes
    // here.
    flow.driver.advance(5'000);
    QVERIFY(flow.vm.notes().isEmpty());

    flow.vm.resumeGame();
    QCOMPARE(flow.vm.phase(), Phase::Playing);
    QCOMPARE(flow.runningTimers(u"spawnTimer"_s), 1);
    QCOMPARE(flow.runningTimers(u"gameTick"_s), 1);
    flow.driver.advance(4'000);
    QCOMPARE(flow.vm.notes().size(), 3); // at 0, 2 and 4 s
}

// A view keeps one delegate per row for as long as the row exists, so the
// model must never reset and must report each change on its own row.
void TestGameFlow::notesModelChangesRowByRow()
{
    Flow flow;
    NoteListModel* model = flow.vm.notesModel();
    // The tester listens to the model for the whole test and checks after its signals that row
    // counts, indexes and announced changes agree. A breach is reported as a failure of this test.
    QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy resets(model, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(model, &QAbstractItemModel::rowsRemoved);
    // The spies are attached before the game starts, because the totals checked near the end count
    // from the first note.
    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);

    flow.settings.setNoteDropFrequency(1.5);
    flow.settings.setNotesToBePlayed(20);
    flow.startPlaying();
    flow.driver.advance(5'000);
    QCOMPARE(model->rowCount(), 4); // at 0, 1.5, 3 and 4.5 s
    const QString firstId = model->data(model->index(0), NoteListModel::NoteIdRole).toString();
    // The first note is 5.0 s old and past the 4.5 s at which it becomes ready. The second,
    // spawned at 1.5 s, is 3.5 s old and is not.
    QCOMPARE(model->data(model->index(0), NoteListModel::AgeRole).toDouble(), 5.0);
    QCOMPARE(model->data(model->index(0), NoteListModel::IsReadyRole).toBool(), true);
    QCOMPARE(model->data(model->index(1), NoteListModel::IsReadyRole).toBool(), false);

    // A hit changes the hit row and nothing else.
    changed.clear();
    // The note's own frequency is played back, so its name matches whatever the seed has drawn.
    // The other rows are too young to be hit, even if one of them has the same name.
    const float heard = model->data(model->index(0), NoteListModel::FrequencyRole).toFloat();
    flow.vm.handlePitchReading(1.0f, heard);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed[0][0].toModelIndex().row(), 0);
    // The third argument of dataChanged lists the roles. Naming just the one that changed lets a
    // view leave its other bindings for the row alone.
    QCOMPARE(changed[0][2].value<QList<int>>(), QList<int>{NoteListModel::WasPlayedRole});
    QVERIFY(model->data(model->index(0), NoteListModel::WasPlayedRole).toBool());

    // The oldest row leaves alone when its fall ends; the others keep their ids.
    const QString secondId = model->data(model->index(1), NoteListModel::NoteIdRole).toString();
    removed.clear();
    // This brings the clock to 6.0 s, when the first note's fall ends. A new note is due at the
    // same moment, so the row count alone would not show the removal.
    flow.driver.advance(1'000);
    QCOMPARE(removed.size(), 1);
    // The arguments of rowsRemoved are parent, first and last, so index 1 is the first removed
    // row.
    QCOMPARE(removed[0][1].toInt(), 0);
    QCOMPARE(model->data(model->index(0), NoteListModel::NoteIdRole).toString(), secondId);
    QVERIFY(firstId != secondId);

    // The whole game: one insertion per note, one removal per completed note.
    QVERIFY(flow.driver.runUntil(flow.clock.now().addSecs(60), [&] { return flow.vm.shouldShowResultsScreen(); }));
    QCOMPARE(inserted.size(), 20);
    QCOMPARE(flow.vm.completedNotes().size(), 20);
    QCOMPARE(resets.size(), 0);

    // A pause gives back the falling rows.
    flow.vm.quitGame();
    flow.startPlaying();
    flow.driver.advance(2'000);
    QCOMPARE(model->rowCount(), 2);
    flow.vm.pauseGame();
    QCOMPARE(model->rowCount(), 0);
    QCOMPARE(resets.size(), 0);
}

void TestGameFlow::pauseTapTogglesAndCardsEndTheGame()
{
    Flow flow;
    flow.settings.setNoteDropFrequency(2.0);
    flow.startPlaying();
    flow.driver.advance(2'500);
    QCOMPARE(flow.vm.notes().size(), 2);

    flow.vm.togglePause();
    QCOMPARE(flow.vm.phase(), Phase::Paused);
    QVERIFY(flow.vm.notes().isEmpty());
    QCOMPARE(flow.runningTimers(u"spawnTimer"_s), 0);
    flow.vm.togglePause(); // a tap while paused resumes like the card's button
    QCOMPARE(flow.vm.phase(), Phase::Playing);
    QCOMPARE(flow.runningTimers(u"spawnTimer"_s), 1);
    // The resume spawns a note at once, and the two notes that were falling before the pause do
    // not come back.
    QCOMPARE(flow.vm.notes().size(), 1);

    // Quitting from the pause menu neither counts the game nor asks anything.
    flow.vm.togglePause();
    flow.vm.quitFromPause();
    QCOMPARE(flow.vm.phase(), Phase::Start);
    QVERIFY(!flow.vm.isGamePaused());
    // Well past the 0.1 s after which a finished game's card would raise the question.
    flow.driver.advance(1'000);
    QCOMPARE(flow.settings.gameCount(), 0);
    QVERIFY(!flow.vm.showDailyReminderAlert());

    // A finished game's card counts it and asks the reminder question 0.1 s
    // after it closes, once.
    flow.startPlaying();
    // With a note every 2 s the game takes 19 * 2 + 6 = 44 s.
    QVERIFY(flow.driver.runUntil(flow.clock.now().addSecs(120), [&] { return flow.vm.shouldShowResultsScreen(); }));
    flow.vm.closeResults();
    QCOMPARE(flow.vm.phase(), Phase::Start);
    QCOMPARE(flow.settings.gameCount(), 1);
    // 99 ms and then 1 ms pin the delay to exactly 100 ms.
    flow.driver.advance(99);
    QVERIFY(!flow.vm.showDailyReminderAlert());
    flow.driver.advance(1);
    QVERIFY(flow.vm.showDailyReminderAlert());

    flow.vm.setShowDailyReminderAlert(false);
    // With the prompt marked as shown, the second game is still counted but its card raises no
    // question, even after five times the delay.
    flow.settings.setHasShownNotificationPrompt(true);
    flow.startPlaying();
    QVERIFY(flow.driver.runUntil(flow.clock.now().addSecs(120), [&] { return flow.vm.shouldShowResultsScreen(); }));
    flow.vm.closeResults();
    flow.driver.advance(500);
    QCOMPARE(flow.settings.gameCount(), 2);
    QVERIFY(!flow.vm.showDailyReminderAlert());
}

void TestGameFlow::reviewIsAskedEveryThirdCardOnce_data()
{
    QTest::addColumn<qint64>("storedCount");
    QTest::addColumn<bool>("alreadyAsked");
    QTest::addColumn<QList<bool>>("windowActive"); // at each close
    QTest::addColumn<QList<int>>("requests");      // after each close

    QTest::newRow("the 3rd card asks, the 6th does not ask again")
        << qint64(0) << false << QList<bool>(6, true) << QList<int>{0, 0, 1, 1, 1, 1};
    QTest::newRow("counted from the stored count")
        << qint64(4) << false << QList<bool>(2, true) << QList<int>{0, 1};
    QTest::newRow("no window in front: the next multiple tries again")
        << qint64(2) << false << QList<bool>{false, true, true, true} << QList<int>{0, 0, 0, 1};
    QTest::newRow("asked in an earlier run") << qint64(0) << true << QList<bool>(3, true) << QList<int>{0, 0, 0};
}

void TestGameFlow::reviewIsAskedEveryThirdCardOnce()
{
    QFETCH(qint64, storedCount);
    QFETCH(bool, alreadyAsked);
    QFETCH(QList<bool>, windowActive);
    QFETCH(QList<int>, requests);

    Flow flow;
    flow.settings.setGameCount(storedCount);
    flow.settings.setHasRequestedReview(alreadyAsked);
    // Keeps the reminder question out of the way, since closing a card can raise that too.
    flow.settings.setHasShownNotificationPrompt(true);
    for (qsizetype close = 0; close < windowActive.size(); ++close) {
        flow.review.active = windowActive[close];
        // No game is played here: closing the card is by itself what counts a game and decides
        // about the review.
        flow.vm.closeResults();
        QCOMPARE(flow.review.requests, requests[close]);
        QCOMPARE(flow.settings.gameCount(), storedCount + close + 1);
        // The flag may be set only by a request that was really made. If a close without an active
        // window set it, the next multiple of three would not try again.
        QCOMPARE(flow.settings.hasRequestedReview(), alreadyAsked || requests[close] > 0);
    }
}

void TestGameFlow::backgroundPausesAGameInProgress_data()
{
    QTest::addColumn<Phase>("before");
    QTest::addColumn<ScenePhase>("scene");
    QTest::addColumn<Phase>("after");

    QTest::newRow("start screen: nothing") << Phase::Start << ScenePhase::background << Phase::Start;
    QTest::newRow("playing: paused") << Phase::Playing << ScenePhase::background << Phase::Paused;
    QTest::newRow("playing, focus lost: nothing") << Phase::Playing << ScenePhase::inactive << Phase::Playing;
    QTest::newRow("countdown: paused when it ends") << Phase::Countdown << ScenePhase::background << Phase::Paused;
    QTest::newRow("results: the card stays over the pause") << Phase::Results << ScenePhase::background << Phase::Results;
}

void TestGameFlow::backgroundPausesAGameInProgress()
{
    QFETCH(Phase, before);
    QFETCH(ScenePhase, scene);
    QFETCH(Phase, after);

    Flow flow;
    flow.settings.setNoteDropFrequency(2.0);
    if (before != Phase::Start)
        flow.vm.startGame();
    // Results needs a game that was under way, so it takes the same steps as Playing before
    // endGame. Countdown stops after startGame.
    if (before == Phase::Playing || before == Phase::Results) {
        flow.vm.countdownEnded();
        flow.driver.advance(2'500);
    }
    if (before == Phase::Results)
        flow.vm.endGame();
    QCOMPARE(flow.vm.phase(), before);

    flow.vm.scenePhaseChanged(scene);
    flow.vm.scenePhaseChanged(ScenePhase::active); // coming back resumes nothing
    // The countdown ends only after the return from the background, so the pause has to outlast
    // both scene changes.
    if (before == Phase::Countdown)
        flow.vm.countdownEnded();
    QCOMPARE(flow.vm.phase(), after);
    // Behind the results the phase stays Results while the pause flag is set all the same, so the
    // flag needs its own check.
    const bool paused = after == Phase::Paused || (before == Phase::Results && scene == ScenePhase::background);
    QCOMPARE(flow.vm.isGamePaused(), paused);
    if (paused) {
        flow.driver.advance(5'000);
        QVERIFY(flow.vm.notes().isEmpty());
    }
    // Closing the card must clear the hidden pause, or it would carry over to the start screen and
    // the next game.
    if (before == Phase::Results) {
        flow.vm.closeResults();
        QVERIFY(!flow.vm.isGamePaused());
    }
}

void TestGameFlow::windowStateGivesTheScenePhase_data()
{
    QTest::addColumn<QWindow::Visibility>("visibility");
    QTest::addColumn<Qt::ApplicationState>("state");
    QTest::addColumn<ScenePhase>("phase");

    QTest::newRow("in front") << QWindow::Windowed << Qt::ApplicationActive << ScenePhase::active;
    QTest::newRow("full screen") << QWindow::FullScreen << Qt::ApplicationActive << ScenePhase::active;
    QTest::newRow("another window has the focus") << QWindow::Maximized << Qt::ApplicationInactive << ScenePhase::inactive;
    QTest::newRow("minimised") << QWindow::Minimized << Qt::ApplicationInactive << ScenePhase::background;
    // Visibility and application state are judged together, and either can mean background: a
    // hidden window does so although the application is active, and the two rows below do so with
    // an ordinary window.
    QTest::newRow("hidden") << QWindow::Hidden << Qt::ApplicationActive << ScenePhase::background;
    QTest::newRow("the application is hidden") << QWindow::Windowed << Qt::ApplicationHidden << ScenePhase::background;
    QTest::newRow("suspended") << QWindow::Windowed << Qt::ApplicationSuspended << ScenePhase::background;
}

void TestGameFlow::windowStateGivesTheScenePhase()
{
    QFETCH(QWindow::Visibility, visibility);
    QFETCH(Qt::ApplicationState, state);
    QFETCH(ScenePhase, phase);
    // phaseOf works on the two values alone, so no window has to be created.
    QCOMPARE(ScenePhaseWatcher::phaseOf(visibility, state), phase);
}

QTEST_GUILESS_MAIN(TestGameFlow)
#include "tst_gameflow.moc"
