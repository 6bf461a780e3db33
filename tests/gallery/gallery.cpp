// Renders the game's screens in each state, at phone and tablet size, light
// and dark, into the folder given as the first argument (build/screenshots
// by `make screenshots`). A picture is named after its state, size and
// scheme: playing-phone-light.png. Run under Xvfb with OpenGL
// (scripts/e2e-run.sh) so that everything a player sees is drawn.

#include "Achievement.h"
#include "Colors.h"
#include "FakedGraph.h"
#include "GameRewards.h"
#include "GameSettings.h"
#include "MainViewModel.h"
#include "QmlTypes.h"
#include "RootScreen.h"
#include "SettingsController.h"
#include "TimerDriver.h"

#include <QDir>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/QQmlExtensionPlugin>

#include <cstdio>
#include <functional>

// A static link may leave out a plugin that nothing refers to; this import refers to it, so the
// engine can find the module's types.
Q_IMPORT_QML_PLUGIN(TonewisePlugin)

using namespace Qt::StringLiterals;

namespace {

// Makes the rewards depend on the game's outcome alone, so the results pictures come out the same
// on every run. The streak stays at the number main sets.
struct Awards final : GameRewards {
    void updateStreak() override {}
    QList<Achievement> checkAchievements(qint64 score, qint64 totalNotes) override
    {
        // Equal numbers earn the first two achievements of the catalogue, so 20 of 20 shows two; 0
        // of 20 shows none.
        return score == totalNotes ? achievementCatalogue().mid(0, 2) : QList<Achievement>{};
    }
};

struct Variant {
    QString name;
    QSize size;
    bool tablet;
    bool dark;
};

// Hits every ready note that is not yet hit.
void hitReadyNotes(MainViewModel& vm)
{
    // Each note's own frequency is sent in as a reading, so a hit takes the view model's normal
    // path instead of being set on the note.
    for (const NoteWithGuitarString& note : vm.notes()) {
        if (note.note.isReady && !note.note.wasPlayed)
            vm.handlePitchReading(0.5f, note.note.frequency);
    }
}

// Plays a whole game on the fake clock, hitting every note or none.
void playWholeGame(MainViewModel& vm, TimerDriver& driver, bool hitAll)
{
    vm.startGame();
    // What startGame queued is delivered before the countdown is ended by hand; no time on the
    // fake clock is spent counting down.
    driver.deliverQueuedCalls();
    vm.countdownEnded();
    // The limit of 2000 steps of 100 ms, 200 seconds of game time, ends the loop even if the
    // results never come up. Ready notes are looked for after every step, since a note may be
    // ready only for a while.
    for (int step = 0; step < 2000 && !vm.shouldShowResultsScreen(); ++step) {
        driver.advance(100);
        if (hitAll)
            hitReadyNotes(vm);
    }
}

// Gets the game into a state before the screen is loaded: the notes' views
// are then made late, and placed by their age.
using Setup = std::function<void(FakedGraph&, MainViewModel&, TimerDriver&)>;
// Acts on the loaded screen just before the picture is taken.
using Touch = std::function<void(FakedGraph&, MainViewModel&)>;

// Opens screens and sheets on the loaded window.
using Show = std::function<void(AppGraph&, QQuickWindow*)>;

// One picture to take. Setup runs before the screen is loaded and is called unchecked, so it must
// hold a function, if only one that does nothing. Show and touch run on the loaded window, in that
// order, and may be empty. Then settleMs of real time pass before the window is grabbed.
struct State {
    QString name;
    Setup setup;
    Touch touch;
    int settleMs;
    Show show = {};
};

void setItemProperty(QQuickWindow* window, const QString& item, const char* property, const QVariant& value)
{
    // The search goes by objectName through the window's descendants. A missing item is only
    // reported: the run goes on and the picture is still taken.
    if (QObject* found = window->findChild<QObject*>(item))
        found->setProperty(property, value);
    else
        std::fprintf(stderr, "no %s on the screen\n", qPrintable(item));
}

void openSettings(AppGraph&, QQuickWindow* window)
{
    setItemProperty(window, u"splash"_s, "showingSettings", true);
}

void showTutorial(FakedGraph&, MainViewModel& vm, TimerDriver&)
{
    // Undoes the flag that main sets for every state just before setup runs.
    vm.gameSettings().setHasSeenOnboarding(false);
}

Show tutorialPage(int page)
{
    // The page is captured by value because the function runs long after this call has returned.
    // Pages count from zero, so onboarding-1 opens page 0.
    return [page](AppGraph&, QQuickWindow* window) { setItemProperty(window, u"onboarding"_s, "selectedTab", page); };
}

void startPlaying(MainViewModel& vm, TimerDriver& driver, qint64 ms)
{
    vm.startGame();
    driver.deliverQueuedCalls();
    vm.countdownEnded();
    driver.advance(ms);
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication application(argc, argv);
    // Read through the application, which has by then removed the options Qt itself understands,
    // such as -platform.
    const QString folder = application.arguments().value(1, u"screenshots"_s);
    QDir().mkpath(folder);
    QTemporaryDir home;
    // Set before any graph is created, so that settings and data looked up through these variables
    // land in a temporary folder, removed at exit, and not in the user's own.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(u"config"_s)));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath(u"data"_s)));

    const QList<Variant> variants{
        {u"phone-light"_s, {390, 844}, false, false},
        {u"phone-dark"_s, {390, 844}, false, true},
        {u"tablet-light"_s, {820, 1180}, true, false},
        {u"tablet-dark"_s, {820, 1180}, true, true},
    };
    const auto nothing = [](FakedGraph&, MainViewModel&, TimerDriver&) {};
    QList<State> states{
        {u"splash"_s, nothing, {}, 300},
        {u"onboarding-1"_s, showTutorial, {}, 400, tutorialPage(0)},
        {u"onboarding-2"_s, showTutorial, {}, 600, tutorialPage(1)},
        {u"onboarding-3"_s, showTutorial, {}, 600, tutorialPage(2)},
        {u"onboarding-4"_s, showTutorial, {}, 600, tutorialPage(3)},
        {u"settings-top"_s, nothing, {}, 600, openSettings},
        {u"settings-bottom"_s, nothing, {}, 600, [](AppGraph& graph, QQuickWindow* window) {
             openSettings(graph, window);
             // Gives the sheet time to open and lay itself out, as the content height is read
             // next.
             QTest::qWait(400);
             if (auto* scroller = window->findChild<QObject*>(u"settingsScroller"_s)) {
                 // Content 1500 high in a view of 800 scrolls to 700. Content shorter than the
                 // view gives a negative number, which the clamp below turns into 0.
                 const double bottom = scroller->property("contentHeight").toDouble() - scroller->property("height").toDouble();
                 scroller->setProperty("contentY", std::max(0.0, bottom));
             }
         }},
        {u"achievements"_s, [](FakedGraph&, MainViewModel& vm, TimerDriver&) {
             // The achievements are reset to the catalogue before setup runs, so what is unlocked
             // here stays unlocked.
             vm.gameSettings().unlockAchievement(u"perfect_game"_s);
             vm.gameSettings().unlockAchievement(achievementCatalogue().at(2).id);
         }, {}, 900, [](AppGraph& graph, QQuickWindow* window) {
             openSettings(graph, window);
             QTest::qWait(400);
             graph.settingsController().setShowingAchievements(true);
         }},
        {u"consent-question"_s, nothing, {}, 600, [](AppGraph& graph, QQuickWindow* window) {
             openSettings(graph, window);
             QTest::qWait(400);
             // Every state starts with crash reports enabled, so they are turned off first to make
             // turning them on a real change.
             graph.settingsController().setCrashReportsDisabled(true);
             graph.settingsController().setCrashReportsDisabled(false);
         }},
        {u"action-not-allowed"_s, [](FakedGraph&, MainViewModel& vm, TimerDriver&) {
             // Avoiding five strings leaves one in play, so the request to switch off a string,
             // made once the sheet is open, meets the last one.
             vm.gameSettings().setGuitarStringsToAvoidNames({u"Low E"_s, u"A"_s, u"D"_s, u"G"_s, u"B"_s});
         }, {}, 600, [](AppGraph& graph, QQuickWindow* window) {
             openSettings(graph, window);
             QTest::qWait(400);
             graph.settingsController().setStringInPlay(5, false);
         }},
        {u"reminder-prompt"_s, [](FakedGraph&, MainViewModel& vm, TimerDriver&) {
             vm.gameSettings().setHasShownNotificationPrompt(false);
             vm.setShowDailyReminderAlert(true);
         }, {}, 400},
        {u"countdown"_s, [](FakedGraph&, MainViewModel& vm, TimerDriver& driver) {
             vm.startGame();
             // The countdown is not ended here, unlike in startPlaying, so the screen loads while
             // it is still running.
             driver.deliverQueuedCalls();
         }, {}, 300},
        {u"playing"_s, [](FakedGraph&, MainViewModel& vm, TimerDriver& driver) { startPlaying(vm, driver, 9'200); },
         [](FakedGraph& faked, MainViewModel&) { emit faked.audio.readingAvailable(0.01f, 0.0f); }, 300},
        {u"hit"_s, [](FakedGraph&, MainViewModel& vm, TimerDriver& driver) { startPlaying(vm, driver, 9'200); },
         [](FakedGraph& faked, MainViewModel& vm) {
             hitReadyNotes(vm);
             // Needs at least one note on the screen, since constFirst must not be called on an
             // empty list; the 9.2 seconds played in setup have to bring one.
             emit faked.audio.readingAvailable(0.2f, vm.notes().constFirst().note.frequency);
         }, 250},
        {u"wave-loud"_s, [](FakedGraph&, MainViewModel& vm, TimerDriver& driver) { startPlaying(vm, driver, 7'000); },
         [](FakedGraph& faked, MainViewModel&) { emit faked.audio.readingAvailable(0.3f, 196.0f); }, 300},
        {u"pause"_s, [](FakedGraph&, MainViewModel& vm, TimerDriver& driver) {
             startPlaying(vm, driver, 7'000);
             vm.togglePause();
         }, {}, 300},
        {u"results-perfect"_s, [](FakedGraph&, MainViewModel& vm, TimerDriver& driver) {
             playWholeGame(vm, driver, true);
         }, {}, 1'800},
        {u"results-misses"_s, [](FakedGraph&, MainViewModel& vm, TimerDriver& driver) {
             playWholeGame(vm, driver, false);
         }, {}, 800},
    };

    int failures = 0;
    for (const Variant& variant : variants) {
        QQmlEngine probe;
        // Colours and device profile are set once for each variant, before any of its screens is
        // loaded.
        Colors::shared().setDark(variant.dark);
        DeviceProfileForeign::create(&probe, &probe)->setIsTablet(variant.tablet);
        for (const State& state : states) {
            // Each state gets its own graph, so no game carries over into the next picture. The
            // order of declaration matters: the graph is given a pointer to the awards, and locals
            // are destroyed in reverse, so the engine goes first, then the graph, then what the
            // graph uses.
            FakedGraph faked;
            Awards awards;
            faked.replacements.rewards = &awards;
            AppGraph graph(faked.replacements);
            MainViewModel& vm = graph.viewModel();
            GameSettings& settings = graph.settings();
            // The common starting point, written before setup so that a state can override single
            // values.
            settings.setNotesToBePlayed(20);
            settings.setNoteDropFrequency(1.5);
            settings.setCurrentStreak(3);
            settings.setHasShownNotificationPrompt(true);
            settings.setHasSeenOnboarding(true);
            settings.setGuitarStringsToAvoid({});
            settings.setNotesToAvoid({});
            settings.setAchievements(achievementCatalogue());
            settings.setIsCrashlyticsDisabled(false);
            vm.requestMicrophoneAccess();
            TimerDriver driver(vm, faked.clock);
            state.setup(faked, vm, driver);

            QQmlApplicationEngine engine;
            if (!loadRootScreen(engine, vm, graph.settingsController())) {
                // Without a root window there is nothing to grab, so the state counts as failed
                // and the next one is tried.
                ++failures;
                continue;
            }
            auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
            window->resize(variant.size);
            if (!QTest::qWaitForWindowExposed(window))
                ++failures;
            QTest::qWait(50);
            if (state.show)
                state.show(graph, window);
            // Comes last before the wait, so the reading it sends is still fresh when the picture
            // is taken.
            if (state.touch)
                state.touch(faked, vm);
            // Real time passes here and the event loop runs, so animations can play, while the
            // fake clock stays where setup left it.
            QTest::qWait(state.settleMs);
            const QString file = QDir(folder).filePath(u"%1-%2.png"_s.arg(state.name, variant.name));
            // A failed grab gives a null image, which cannot be saved either, so this one check
            // catches both.
            if (!window->grabWindow().save(file)) {
                std::fprintf(stderr, "could not save %s\n", qPrintable(file));
                ++failures;
            }
            vm.quitGame();
        }
    }
    std::printf("gallery: %lld pictures in %s\n", qlonglong(variants.size() * states.size() - failures),
                qPrintable(folder));
    // Failures do not stop the run, so the other pictures are still made; the exit code tells the
    // caller that something went wrong.
    return failures == 0 ? 0 : 1;
}
