#include "DailyReminder.h"
#include "FakeAudioEngine.h"
#include "FakeClock.h"
#include "FakeCrashReporter.h"
#include "GameRewards.h"
#include "GameSettings.h"
#include "IdleTimer.h"
#include "KeyValueStore.h"
#include "MainViewModel.h"
#include "NoteNames.h"
#include "RandomSource.h"
#include "TempSettingsFile.h"
#include "TimerDriver.h"

#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <deque>
#include <limits>
#include <map>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// Writes both calls into one list, so their order can be checked as well as their arguments, as in
// "checkAchievements 1/1" for a score of 1 out of 1 note. The test fills `toUnlock` beforehand
// with what the check shall return.
class RecordingRewards final : public GameRewards {
public:
    void updateStreak() override { calls.append(u"updateStreak"_s); }
    QList<Achievement> checkAchievements(qint64 score, qint64 totalNotes) override
    {
        calls.append(u"checkAchievements %1/%2"_s.arg(score).arg(totalNotes));
        return toUnlock;
    }
    QStringList calls;
    QList<Achievement> toUnlock;
};

// The seeded source, except that draws over a range with a script take the
// scripted values first, in order. A draw over any other range is left to the
// engine, so a script for a range the game no longer uses changes nothing.
class ScriptedRandom final : public RandomSource {
public:
    explicit ScriptedRandom(std::uint64_t seed)
        : RandomSource(seed) {}

    void script(std::int64_t lo, std::int64_t hi, const QList<qint64>& values)
    {
        // The bounds together are the key, so the scripts for frequencies and for strings do not
        // mix. A second script for the same range is added behind the first.
        std::deque<std::int64_t>& queue = m_scripts[{lo, hi}];
        queue.insert(queue.end(), values.cbegin(), values.cend());
    }

    std::int64_t uniform(std::int64_t lo, std::int64_t hi) override
    {
        // A range asked for the first time gets an empty queue here, which is the same as having
        // no script. Once a script is used up, the draws go on from the seeded engine.
        std::deque<std::int64_t>& queue = m_scripts[{lo, hi}];
        if (queue.empty())
            return RandomSource::uniform(lo, hi);
        const std::int64_t value = queue.front();
        queue.pop_front();
        return value;
    }

private:
    std::map<std::pair<std::int64_t, std::int64_t>, std::deque<std::int64_t>> m_scripts;
};

// A spawned note's frequency is 100 Hz + 900 Hz * r / 2^24 for a draw r in [0, 2^24].
constexpr std::int64_t frequencySteps = std::int64_t{1} << 24;

// Keeps the values in call order, so a test sees how often the state was set as well as what it
// was.
class RecordingIdleTimer final : public IdleTimer {
public:
    void setIdleTimerDisabled(bool disabled) override { calls.append(disabled); }
    QList<bool> calls;
};

class RecordingReminder final : public DailyReminder {
public:
    void cancelTodaysReminder() override { ++cancels; }
    int cancels = 0;
};

// A whole game's surroundings on a temporary settings file and a fake clock.
struct Game {
    // The body runs after all members exist. The fake engine is set up before access is requested,
    // because the answer to that request depends on it. By default there is a microphone and the
    // engine starts.
    explicit Game(bool hasMicrophone = true, std::optional<QString> engineFailure = std::nullopt)
    {
        audio.inputAvailable = hasMicrophone;
        audio.failure = std::move(engineFailure);
        vm.requestMicrophoneAccess();
    }

    // Leaves only one note name and one string to draw from.
    void allowOnly(const QString& sharpName, GuitarString string)
    {
        // The settings say what to avoid, so allowing one name means avoiding all the others. The
        // name must be the sharp spelling, "F♯" and not "G♭"; a flat name would match nothing here
        // and leave every name avoided.
        QStringList avoided;
        for (const QString& name : chromaticSharpNames()) {
            if (name != sharpName)
                avoided.append(name);
        }
        settings.setNotesToAvoid(avoided);
        QList<GuitarString> strings(allGuitarStrings.cbegin(), allGuitarStrings.cend());
        strings.removeAll(string);
        settings.setGuitarStringsToAvoid(strings);
    }

    void startPlaying()
    {
        // Starts both timers directly instead of going through countdownEnded. Time therefore
        // counts from this call: the first note is spawned at 0 s.
        vm.startGame();
        vm.startNoteTimer();
        vm.startGameLoop();
    }

    // The order of the members matters: each one is built from those above it, and destruction
    // runs the other way, so the view model goes before the settings and fakes it was given.
    TempSettingsFile file;
    KeyValueStore store{file.path()};
    GameSettings settings{store};
    FakeClock clock;
    // The fixed seed makes unscripted draws repeat from run to run.
    ScriptedRandom random{20261213};
    FakeAudioEngine audio;
    RecordingRewards rewards;
    RecordingReminder reminder;
    FakeCrashReporter crashReporter;
    RecordingIdleTimer idleTimer;
    MainViewModel vm{{settings, clock, random, audio, rewards, reminder, crashReporter, idleTimer}};
    TimerDriver driver{vm, clock};
};

} // namespace

class TestMainViewModel : public QObject {
    Q_OBJECT

private slots:
    void wholeGameWithoutHits();
    void spawnedNotesFollowTheSettings();
    void spawnedNoteFromScriptedDraws_data();
    void spawnedNoteFromScriptedDraws();
    void seededDrawsReachEveryStringWithinTheRange();
    void notesAreReadyForTheLastSecondAndAHalf();
    void hitWindow_data();
    void hitWindow();
    void oneReadingScoresOnlyTheOldestMatch();
    void readingsThatCannotScore_data();
    void readingsThatCannotScore();
    void pauseGivesBackFallingNotes();
    void resultsListMissesByStringOnce();
    void readingsReachTheGameOnlyWhilePlaying();
    void startWithoutMicrophoneOnlyRaisesTheAlert();
    void endOfGameAsksForRewardsAndWithdrawsReminder();
    void unusableStoredOptionsStillMakeAGame_data();
    void unusableStoredOptionsStillMakeAGame();
    void noMicrophoneMeansNoAccess();
    void engineFailure_data();
    void engineFailure();
    void routeChangesRestartTheEngineAfterADelay();
    void lostMicrophoneRaisesItsAlert();
};

void TestMainViewModel::wholeGameWithoutHits()
{
    Game game;
    game.startPlaying();
    QCOMPARE(game.vm.notes().size(), 1); // the first note comes at once
    const QDateTime start = game.clock.now();

    // The 20th note is spawned 76 s in and has fallen for 6.0 s at 82 s.
    game.driver.runUntil(start.addMSecs(81'900), [] { return false; });
    QVERIFY(!game.vm.shouldShowResultsScreen());
    QCOMPARE(game.vm.generatedNotes(), qint64(20));
    // The 19th note was spawned at 18 * 4 = 72 s and ended at 78 s; the 20th is still falling.
    QCOMPARE(game.vm.completedNotes().size(), 19);

    QVERIFY(game.driver.runUntil(start.addSecs(90), [&] { return game.vm.shouldShowResultsScreen(); }));
    // runUntil stops when the condition holds, so the clock shows the moment the results came up
    // and not the 90 s limit.
    QCOMPARE(game.clock.now(), start.addSecs(82));
    QCOMPARE(game.vm.completedNotes().size(), 20);
    QVERIFY(game.vm.notes().isEmpty());

    const auto results = game.vm.gameResults();
    QVERIFY(results);
    QCOMPARE(results->score, qint64(0));
    QCOMPARE(results->totalNotes, qint64(20));
    qsizetype listed = 0;
    for (const NoteWithGuitarString& note : game.vm.completedNotes()) {
        // Nothing was played, so each completed note must appear among the misses of its own
        // string, under its sharp name because flats are off by default.
        QVERIFY(results->missedNotesByString.value(rawValue(note.guitarString)).contains(note.note.noteNameSharp));
    }
    for (const QSet<QString>& names : results->missedNotesByString)
        listed += names.size();
    // A name missed twice on one string is listed once, so the total can be below 20 but not above
    // it.
    QVERIFY(listed > 0 && listed <= 20);

    // Both timers are gone and the clock running on changes nothing.
    game.driver.advance(30'000);
    QCOMPARE(game.vm.completedNotes().size(), 20);
    QCOMPARE(game.vm.generatedNotes(), qint64(20));
}

void TestMainViewModel::spawnedNotesFollowTheSettings()
{
    Game game;
    game.settings.setNoteDropFrequency(1.5);
    // Tuning and allowed names are set before the start because the first note is spawned during
    // it. Its name must then be F♯ by the E-flat tuning.
    game.settings.setIsEbTuning(true);
    game.allowOnly(u"F♯"_s, GuitarString::G);
    game.startPlaying();

    const auto timers = game.vm.findChildren<QTimer*>();
    // The view model owns exactly the spawn timer and the game tick. The spawn interval is the
    // drop frequency in milliseconds, 1.5 s giving 1500, and the tick is 100 ms whatever the
    // setting.
    QCOMPARE(timers.size(), 2);
    for (QTimer* timer : timers) {
        QCOMPARE(timer->timerType(), Qt::PreciseTimer);
        QCOMPARE(timer->interval(), timer->objectName() == u"spawnTimer"_s ? 1500 : 100);
    }
    game.driver.advance(3'000);
    // Spawned at 0, 1.5 and 3 s.
    QCOMPARE(game.vm.notes().size(), 3);
    for (const NoteWithGuitarString& note : game.vm.notes()) {
        QCOMPARE(note.note.noteNameSharp, u"F♯"_s);
        QCOMPARE(note.guitarString, GuitarString::G);
        QVERIFY(note.note.frequency >= 100.0f && note.note.frequency <= 1000.0f);
    }
}

void TestMainViewModel::spawnedNoteFromScriptedDraws_data()
{
    QTest::addColumn<QStringList>("notesToAvoid");
    QTest::addColumn<QList<qint64>>("frequencyDraws");
    QTest::addColumn<QList<qint64>>("stringDraws");
    QTest::addColumn<float>("frequency");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("string");

    // Draw 0 gives 100 Hz, whose nearest note is G, and string draws count from 0 for the low E.
    QTest::newRow("lowest draw, first string") << QStringList{} << QList<qint64>{0} << QList<qint64>{0} << 100.0f
                                               << u"G"_s << u"Low E"_s;
    // Both ends of a range can be drawn: 2^24 gives 100 + 900 = 1000 Hz, nearest to B, and 5 is
    // the last of the six strings.
    QTest::newRow("highest draw, last string") << QStringList{} << QList<qint64>{frequencySteps}
                                               << QList<qint64>{5} << 1000.0f << u"B"_s << u"High E"_s;
    // Half of 2^24 gives 100 + 450 = 550 Hz, nearest to C♯.
    QTest::newRow("middle draw") << QStringList{} << QList<qint64>{frequencySteps / 2} << QList<qint64>{2} << 550.0f
                                 << u"C♯"_s << u"D"_s;
    // 0x330000 gives 279.30 Hz, a C♯; 0x380000 gives 296.88 Hz, a D.
    QTest::newRow("an avoided flat name keeps its sharp twin out")
        << QStringList{u"D♭"_s} << QList<qint64>{0x330000, 0x380000} << QList<qint64>{1, 1} << 296.875f << u"D"_s
        << u"A"_s;
}

void TestMainViewModel::spawnedNoteFromScriptedDraws()
{
    QFETCH(QStringList, notesToAvoid);
    QFETCH(QList<qint64>, frequencyDraws);
    QFETCH(QList<qint64>, stringDraws);
    QFETCH(float, frequency);
    QFETCH(QString, name);
    QFETCH(QString, string);

    Game game;
    game.settings.setNotesToAvoid(notesToAvoid);
    // The scripts apply only if the game asks for exactly these ranges. With any other bounds the
    // seeded engine would answer and the expected note would not come out.
    game.random.script(0, frequencySteps, frequencyDraws);
    game.random.script(0, 5, stringDraws);
    game.vm.spawnNote();
    QCOMPARE(game.vm.notes().size(), 1);
    const NoteWithGuitarString& note = game.vm.notes().constFirst();
    QCOMPARE(note.note.frequency, frequency);
    QCOMPARE(note.note.noteNameSharp, name);
    QCOMPARE(rawValue(note.guitarString), string);
}

void TestMainViewModel::seededDrawsReachEveryStringWithinTheRange()
{
    Game game;
    // Raises the length from the default 20 so that all 600 spawns belong to one game. No control
    // offers 600, but a value assigned in code is replaced only when no game can run with it.
    game.settings.setNotesToBePlayed(600);
    for (int i = 0; i < 600; ++i)
        game.vm.spawnNote();
    QCOMPARE(game.vm.notes().size(), 600);

    QList<GuitarString> drawn;
    for (const NoteWithGuitarString& note : game.vm.notes()) {
        QVERIFY2(note.note.frequency >= 100.0f && note.note.frequency <= 1000.0f,
                 qPrintable(QString::number(note.note.frequency)));
        if (!drawn.contains(note.guitarString))
            drawn.append(note.guitarString);
    }
    // With 600 draws over six strings, leaving one out by chance is practically impossible, and
    // the fixed seed gives the same result on each run.
    QCOMPARE(drawn.size(), qsizetype(allGuitarStrings.size()));
}

// A note is ready to be played for the last 1.5 s of its 6.0 s fall.
void TestMainViewModel::notesAreReadyForTheLastSecondAndAHalf()
{
    Game game;
    game.startPlaying(); // the first note falls from 0 s; the game ticks every 0.1 s
    // Looks up the front of the list anew at each call, because the front is a different note once
    // the first has ended. It returns a copy, so nothing refers to a removed entry.
    const auto first = [&] { return game.vm.notes().constFirst().note; };

    // 4.4 s is the last tick before the window, which opens at 6.0 - 1.5 = 4.5 s.
    game.driver.advance(4'400);
    QVERIFY(!first().isReady);
    game.driver.advance(100);
    QVERIFY(first().isReady);
    // At 5.9 s the note is still falling, one tick before its end.
    game.driver.advance(1'400);
    QVERIFY(first().isReady);
    QVERIFY(game.vm.completedNotes().isEmpty());

    game.driver.advance(100);
    QCOMPARE(game.vm.completedNotes().size(), 1);
    // A completed note keeps the state it ended with.
    QVERIFY(game.vm.completedNotes().constFirst().note.isReady);
    QVERIFY(!first().isReady); // the note spawned at 4.0 s, now 2.0 s old
}

void TestMainViewModel::hitWindow_data()
{
    QTest::addColumn<qint64>("ageMs");
    QTest::addColumn<bool>("isEbTuning");
    QTest::addColumn<float>("heard");
    QTest::addColumn<qint64>("score");

    // The ages lie on both sides of the 4.5 s limit, and 5,999 ms is the last millisecond of the
    // fall. 82.41 Hz and 329.63 Hz are both an E, two octaves apart.
    QTest::newRow("4.4 s is too early") << qint64(4'400) << false << 82.41f << qint64(0);
    QTest::newRow("4.5 s scores") << qint64(4'500) << false << 82.41f << qint64(1);
    QTest::newRow("until the fall has ended") << qint64(5'999) << false << 329.63f << qint64(1);
    QTest::newRow("other octave of E scores") << qint64(5'000) << false << 1318.5f << qint64(1);
    QTest::newRow("F does not score an E") << qint64(5'000) << false << 87.31f << qint64(0);
    // In this tuning each name sounds a semitone lower: 77.78 Hz, an E-flat in standard tuning, is
    // called E, and 82.41 Hz, otherwise an E, is called F.
    QTest::newRow("E-flat tuning names 77.78 Hz E") << qint64(5'000) << true << 77.78f << qint64(1);
    QTest::newRow("E-flat tuning: 82.41 Hz is F") << qint64(5'000) << true << 82.41f << qint64(0);
}

void TestMainViewModel::hitWindow()
{
    QFETCH(qint64, ageMs);
    QFETCH(bool, isEbTuning);
    QFETCH(float, heard);
    QFETCH(qint64, score);

    Game game;
    // Must come before the spawn, so that the note and the reading are named by the same tuning.
    game.settings.setIsEbTuning(isEbTuning);
    game.allowOnly(u"E"_s, GuitarString::A);
    game.vm.spawnNote();
    // Only the clock moves; no timer has been started and no tick has run. The reading must
    // therefore work out the note's age from the clock and not rely on what the last tick left in
    // the note.
    game.clock.advance(ageMs);
    game.vm.handlePitchReading(0.5f, heard);
    QCOMPARE(game.settings.gameScore(), score);
    // The note stays in the list after a hit, marked as played, and goes when its fall ends.
    QCOMPARE(game.vm.notes().constFirst().note.wasPlayed, score == 1);
}

void TestMainViewModel::oneReadingScoresOnlyTheOldestMatch()
{
    Game game;
    game.allowOnly(u"E"_s, GuitarString::D);
    game.vm.spawnNote();
    game.clock.advance(500);
    game.vm.spawnNote();
    // Both notes are now inside the window, so age alone does not rule out either of them. The
    // older one must win.
    game.clock.advance(4'500); // ages 5.0 s and 4.5 s

    QSignalSpy notesChanged(&game.vm, &MainViewModel::notesChanged);
    game.vm.handlePitchReading(0.3f, 164.81f);
    QCOMPARE(game.settings.gameScore(), qint64(1));
    QCOMPARE(game.vm.notes()[0].note.wasPlayed, true);
    QCOMPARE(game.vm.notes()[1].note.wasPlayed, false);
    // A reading that marks one note announces the change once.
    QCOMPARE(notesChanged.size(), 1);

    game.vm.handlePitchReading(0.3f, 164.81f); // a sustained note scores the next one
    // The third reading finds both notes already played and scores nothing, so the score stays at
    // 2. A note can be hit once.
    game.vm.handlePitchReading(0.3f, 164.81f);
    QCOMPARE(game.settings.gameScore(), qint64(2));
    QCOMPARE(game.vm.notes()[1].note.wasPlayed, true);
    QCOMPARE(game.vm.playedNote(), u"E"_s);
    QCOMPARE(game.vm.playedNoteColor(), u"vibBlue"_s);
}

void TestMainViewModel::readingsThatCannotScore_data()
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    QTest::addColumn<float>("amplitude");
    QTest::addColumn<float>("frequency");
    QTest::addColumn<bool>("silent");
    QTest::addColumn<QString>("playedNote");

    // The threshold is 0.09; the note before each reading was a heard E.
    QTest::newRow("at the threshold is sound") << 0.09f << 220.0f << false << u"A"_s;
    QTest::newRow("below the threshold is silence") << 0.0899f << 220.0f << true << u"E"_s;
    // Every comparison with NaN is false, so the check has to be written in such a way that a
    // failed comparison means silence.
    QTest::newRow("amplitude not a number is silence") << nan << 220.0f << true << u"E"_s;
    // From here on the amplitude is loud enough but the pitch is unusable: the game is not silent,
    // yet the note heard before stays on display.
    QTest::newRow("no pitch") << 0.5f << 0.0f << false << u"E"_s;
    QTest::newRow("negative pitch") << 0.5f << -220.0f << false << u"E"_s;
    QTest::newRow("pitch not a number") << 0.5f << nan << false << u"E"_s;
    QTest::newRow("infinite pitch") << 0.5f << inf << false << u"E"_s;
}

void TestMainViewModel::readingsThatCannotScore()
{
    QFETCH(float, amplitude);
    QFETCH(float, frequency);
    QFETCH(bool, silent);
    QFETCH(QString, playedNote);

    Game game;
    // Gives the display a known note and full opacity, so that both keeping them and changing them
    // can be seen afterwards.
    game.vm.handlePitchReading(0.5f, 164.81f);
    QCOMPARE(game.vm.playedNote(), u"E"_s);
    game.vm.setPlayedNoteOpacity(1.0);

    game.vm.handlePitchReading(amplitude, frequency);
    QCOMPARE(game.vm.isSilent(), silent);
    QCOMPARE(game.vm.playedNote(), playedNote);
    // Silence hides the note by its opacity and leaves its name as it was; a bad pitch changes
    // neither.
    QCOMPARE(game.vm.playedNoteOpacity(), silent ? 0.0 : 1.0);
    QCOMPARE(game.vm.playedNoteColor(), silent ? u"Silver"_s : playedNote == u"A"_s ? u"vibHotPink"_s : u"vibBlue"_s);
    // No note has been spawned, so even the valid 220 Hz reading has nothing to hit.
    QCOMPARE(game.settings.gameScore(), qint64(0));
}

void TestMainViewModel::pauseGivesBackFallingNotes()
{
    Game game;
    game.settings.setNoteDropFrequency(1.5);
    game.allowOnly(u"A"_s, GuitarString::B);
    game.startPlaying();
    game.driver.advance(9'000); // notes at 0, 1.5, ... 9.0 s; the first three have fallen
    QCOMPARE(game.vm.generatedNotes(), qint64(7));
    // The notes from 0, 1.5 and 3 s ended at 6, 7.5 and 9 s. Those from 4.5, 6, 7.5 and 9 s are
    // still falling.
    QCOMPARE(game.vm.completedNotes().size(), 3);
    QCOMPARE(game.vm.notes().size(), 4);

    // At 9 s this note is 4.5 s old and just ready. The next one, 3 s old, is too young, so one
    // reading gives one point.
    game.vm.handlePitchReading(0.5f, 220.0f); // hits the note spawned at 4.5 s, now in its last 1.5 s
    QCOMPARE(game.settings.gameScore(), qint64(1));

    game.vm.pauseGame();
    QVERIFY(game.vm.notes().isEmpty());
    // The four falling notes are taken off the count, 7 - 4 = 3, so the game can spawn them again
    // later. Without that it would end with 16 completed notes instead of 20.
    QCOMPARE(game.vm.generatedNotes(), qint64(3));
    const auto timers = game.vm.findChildren<QTimer*>();
    // A stopped timer may still be a child of the view model, so the check is that none is active
    // and not that none exists.
    QVERIFY(std::none_of(timers.cbegin(), timers.cend(), [](QTimer* t) { return t->isActive(); }));
    game.driver.advance(60'000); // paused: nothing moves
    QCOMPARE(game.vm.completedNotes().size(), 3);

    game.vm.startNoteTimer();
    game.vm.startGameLoop();
    // The remaining 17 notes take 16 * 1.5 + 6 = 30 s.
    QVERIFY(game.driver.runUntil(game.clock.now().addSecs(120), [&] { return game.vm.shouldShowResultsScreen(); }));
    QCOMPARE(game.vm.completedNotes().size(), 20);
    // The hit note was dropped by the pause: it counts live, not in the results.
    QCOMPARE(game.settings.gameScore(), qint64(1));
    // The results are counted from the completed notes, and the hit note is not among them. It was
    // given back and replaced by a new one that nobody played.
    QCOMPARE(game.vm.gameResults()->score, qint64(0));
    QCOMPARE(game.vm.gameResults()->totalNotes, qint64(20));
}

void TestMainViewModel::resultsListMissesByStringOnce()
{
    Game game;
    const QDateTime now = game.clock.now();
    // Makes a note with a chosen outcome without running a game; `now` is captured by reference
    // and is the same for all of them.
    auto note = [&](float frequency, GuitarString string, bool played) {
        NoteWithGuitarString n(MusicalNote(frequency, now, false), string);
        n.note.wasPlayed = played;
        return n;
    };
    // The first two notes are the same C♯ an octave apart, both missed on the A string, and must
    // become one entry. The third was played there and must not be listed.
    const QList<NoteWithGuitarString> completed{
        note(138.59f, GuitarString::A, false), note(277.18f, GuitarString::A, false),
        note(220.0f, GuitarString::A, true),   note(146.83f, GuitarString::highE, false),
        note(164.81f, GuitarString::D, true),
    };

    game.settings.setWillShowFlats(true);
    const GameResults flats = game.vm.buildGameResults(completed);
    QCOMPARE(flats.score, qint64(2));
    QCOMPARE(flats.totalNotes, qint64(5));
    // The D string had just a played note and so has no entry at all. The string is named by its
    // raw value, "High E".
    const QMap<QString, QSet<QString>> expectedFlats{{u"A"_s, {u"D♭"_s}}, {u"High E"_s, {u"D"_s}}};
    QCOMPARE(flats.missedNotesByString, expectedFlats);

    game.settings.setWillShowFlats(false);
    // The same notes give the other spelling once the setting changes, because names are chosen
    // when the results are built.
    QCOMPARE(game.vm.buildGameResults(completed).missedNotesByString.value(u"A"_s), QSet<QString>{u"C♯"_s});
    // No notes give zeros and an empty map.
    QCOMPARE(game.vm.buildGameResults({}), (GameResults{0, 0, {}}));
}

void TestMainViewModel::readingsReachTheGameOnlyWhilePlaying()
{
    Game game;
    // Queued calls are delivered before the check, so an empty name means that the reading was not
    // passed on, not that it is still waiting.
    game.vm.setPitchTapData({0.5f, 220.0f});
    game.driver.deliverQueuedCalls();
    QVERIFY(game.vm.playedNote().isEmpty()); // on the start screen readings go nowhere

    game.vm.startGame();
    QVERIFY(game.vm.playedNote().isEmpty()); // delivered on the main queue, not inside startGame
    game.driver.deliverQueuedCalls();
    QCOMPARE(game.vm.playedNote(), u"A"_s); // the value held at the start comes first

    game.vm.setPitchTapData({0.5f, 220.0f});
    // Both readings are delivered in order, so the later one, a B, is what remains on display.
    game.vm.setPitchTapData({0.5f, 246.94f});
    game.driver.deliverQueuedCalls();
    QCOMPARE(game.vm.playedNote(), u"B"_s);

    emit game.audio.readingAvailable(0.5f, 196.0f); // the engine's readings become pitchTapData
    QCOMPARE(game.vm.pitchTapData().frequency, 196.0f);
    // The 196.0 Hz reading, a G, is still waiting when the game is quit. The name staying B shows
    // that it was not handled afterwards.
    game.vm.quitGame(); // a reading still queued is dropped
    game.driver.deliverQueuedCalls();
    QCOMPARE(game.vm.playedNote(), u"B"_s);
    // After quitting, the view model must no longer pass on new readings either.
    game.vm.setPitchTapData({0.5f, 220.0f});
    game.driver.deliverQueuedCalls();
    QCOMPARE(game.vm.playedNote(), u"B"_s);
    QCOMPARE(game.vm.showSplash(), true);
    QCOMPARE(game.audio.stops, 2);
}

void TestMainViewModel::startWithoutMicrophoneOnlyRaisesTheAlert()
{
    Game game;
    // The microphone goes away after a normal start, so access has to be asked for again before
    // the view model knows.
    game.audio.inputAvailable = false;
    game.vm.requestMicrophoneAccess();
    QCOMPARE(game.vm.hasMicrophoneAccess(), false);
    // Takes down the alert that the request has raised, so the one checked below can come only
    // from startGame.
    game.vm.setShowMicAccessAlert(false);
    // A score to lose: a start that got past the access check would show by changing it.
    game.settings.setGameScore(5);

    game.vm.startGame();
    QCOMPARE(game.vm.showMicAccessAlert(), true);
    QCOMPARE(game.vm.showSplash(), true);
    QCOMPARE(game.vm.isCountdownActive(), false);
    QCOMPARE(game.settings.gameScore(), qint64(5));
    game.vm.setPitchTapData({0.5f, 220.0f});
    game.driver.deliverQueuedCalls();
    QVERIFY(game.vm.playedNote().isEmpty());
}

void TestMainViewModel::endOfGameAsksForRewardsAndWithdrawsReminder()
{
    Game game;
    // One note makes the shortest game: it is spawned at once and the game ends with its fall at 6
    // s.
    game.settings.setNotesToBePlayed(1);
    game.allowOnly(u"G"_s, GuitarString::lowE);
    // Takes the first entry of the catalogue, which is expected to be perfect_game, as the check
    // on the id below confirms.
    game.rewards.toUnlock = achievementCatalogue({u"perfect_game"_s}).mid(0, 1);
    game.startPlaying();
    // At 5 s the note is ready, and 196.0 Hz is a G like the only name allowed.
    game.driver.advance(5'000);
    game.vm.handlePitchReading(0.2f, 196.0f);
    QVERIFY(game.driver.runUntil(game.clock.now().addSecs(5), [&] { return game.vm.shouldShowResultsScreen(); }));

    // The streak is updated before achievements are checked, so a check that looks at the streak
    // sees the new value. Each is called once per game.
    QCOMPARE(game.rewards.calls, (QStringList{u"updateStreak"_s, u"checkAchievements 1/1"_s}));
    QCOMPARE(game.reminder.cancels, 1);
    QCOMPARE(game.vm.unlockedAchievements().size(), 1);
    QCOMPARE(game.vm.unlockedAchievements().constFirst().id, u"perfect_game"_s);

    game.vm.setShouldShowResultsScreen(false);
    // Quitting clears what belongs to the game: the unlocked achievements, the completed notes and
    // the count of generated ones.
    game.vm.quitGame();
    QVERIFY(game.vm.unlockedAchievements().isEmpty());
    QVERIFY(game.vm.completedNotes().isEmpty());
    QCOMPARE(game.vm.generatedNotes(), qint64(0));
    QVERIFY(game.vm.gameResults()); // kept for the card until the next game ends
}

// Values no control produces, assigned directly or left in the settings file:
// the game must neither loop forever nor spin its timers.
void TestMainViewModel::unusableStoredOptionsStillMakeAGame_data()
{
    QTest::addColumn<QStringList>("notesToAvoid");
    QTest::addColumn<bool>("avoidEveryString");
    QTest::addColumn<qint64>("notesToBePlayed");
    QTest::addColumn<double>("noteDropFrequency");

    // All twelve semitones in mixed spelling, five of them as a flat or a sharp. The names cover
    // everything only if a note is matched by either spelling.
    const QStringList everyName{u"C"_s, u"D♭"_s, u"D"_s, u"D♯"_s, u"E"_s, u"F"_s,
                                u"G♭"_s, u"G"_s, u"A♭"_s, u"A"_s, u"A♯"_s, u"B"_s};
    const double nan = std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("every note name avoided") << everyName << false << qint64(20) << 4.0;
    QTest::newRow("every string avoided") << QStringList{} << true << qint64(20) << 4.0;
    QTest::newRow("no game length") << QStringList{} << false << qint64(0) << 4.0;
    QTest::newRow("negative game length") << QStringList{} << false << qint64(-3) << 4.0;
    // Taken literally, a speed of 0 would be a timer interval of 0 ms, firing without pause.
    QTest::newRow("no speed") << QStringList{} << false << qint64(20) << 0.0;
    QTest::newRow("speed not a number") << QStringList{} << false << qint64(20) << nan;
}

void TestMainViewModel::unusableStoredOptionsStillMakeAGame()
{
    QFETCH(QStringList, notesToAvoid);
    QFETCH(bool, avoidEveryString);
    QFETCH(qint64, notesToBePlayed);
    QFETCH(double, noteDropFrequency);

    Game game;
    game.settings.setNotesToAvoid(notesToAvoid);
    if (avoidEveryString)
        game.settings.setGuitarStringsToAvoid({allGuitarStrings.cbegin(), allGuitarStrings.cend()});
    game.settings.setNotesToBePlayed(notesToBePlayed);
    game.settings.setNoteDropFrequency(noteDropFrequency);

    // The first note is drawn inside this call, so with every name or string avoided, a search for
    // an allowed one that did not give up would hang here.
    game.startPlaying();
    QVERIFY(game.driver.runUntil(game.clock.now().addSecs(200), [&] { return game.vm.shouldShowResultsScreen(); }));
    QCOMPARE(game.vm.gameResults()->totalNotes, qint64(20));
    // In all rows the game lasts 82 s, as with the defaults: 20 notes, 4 s apart, then the 6 s
    // fall of the last. The exact end shows that length and speed were both replaced by their
    // defaults.
    QCOMPARE(game.clock.now(), QDateTime(QDate(2026, 12, 13), QTime(18, 1, 22)));
}

void TestMainViewModel::noMicrophoneMeansNoAccess()
{
    Game game(false);
    // The one entry also shows that the missing microphone does not make the view model release
    // the screen again.
    QCOMPARE(game.idleTimer.calls, QList<bool>{true}); // the screen stays awake from creation on
    QCOMPARE(game.vm.showMicAccessAlert(), true);
    QCOMPARE(game.vm.hasMicrophoneAccess(), false);
    QCOMPARE(game.audio.starts, 0);
    // A missing microphone is the player's matter and not an error to report.
    QVERIFY(game.crashReporter.calls.isEmpty());
}

void TestMainViewModel::engineFailure_data()
{
    QTest::addColumn<bool>("refused");
    QTest::addColumn<bool>("chooseSend");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<bool>("refusedAfter");

    // What one failure sends: the error itself, then two keys that say where it happened and with
    // what text.
    const QStringList report{u"record Device busy"_s, u"Function=startAudioEngine"_s, u"ErrorDescription=Device busy"_s};
    QTest::newRow("allowed, dismissed") << false << false << report << false;
    // With reports allowed, the failure was recorded when it happened, so choosing to send must
    // not record it twice.
    QTest::newRow("allowed, send adds nothing") << false << true << report << false;
    QTest::newRow("refused, dismissed") << true << false << QStringList{} << true;
    // Nothing may be recorded while the refusal stands. Choosing to send withdraws it, so
    // collection is switched on first and the report follows.
    QTest::newRow("refused, send reports once") << true << true << (QStringList{u"collection on"_s} + report) << false;
}

void TestMainViewModel::engineFailure()
{
    QFETCH(bool, refused);
    QFETCH(bool, chooseSend);
    QFETCH(QStringList, calls);
    QFETCH(bool, refusedAfter);

    Game game;
    game.settings.setIsCrashlyticsDisabled(refused);
    // Creating the Game has already started the engine once without trouble; the failure applies
    // from the next start on.
    game.audio.failure = u"Device busy"_s;
    game.vm.startAudioEngine();

    // The alert waits for the main queue, so it is not yet up when startAudioEngine returns.
    QCOMPARE(game.vm.showAudioEngineAlert(), false); // raised from the main queue
    game.driver.deliverQueuedCalls();
    QCOMPARE(game.vm.showAudioEngineAlert(), true);
    QCOMPARE(game.vm.audioEngineAlertTitle(), u"Error"_s);
    QCOMPARE(game.vm.audioEngineAlertMessage(),
             u"Failed to start the audio engine, which is required for the app to function. Device busy. "
             u"Would you like to send a crash report to help us improve the app?"_s);
    QCOMPARE(game.vm.audioEngineAlertActions(), (QStringList{u"Send Crash Report"_s, u"Dismiss"_s}));

    if (chooseSend)
        game.vm.sendCrashReport();
    else
        game.vm.setShowAudioEngineAlert(false);
    // Compared after the choice, so the list holds both what the failure sent by itself and what
    // the player's answer added.
    QCOMPARE(game.crashReporter.calls, calls);
    QCOMPARE(game.settings.isCrashlyticsDisabled(), refusedAfter);
    // Read from the store as well, because the refusal is looked up there at the next launch,
    // before any GameSettings exists.
    QCOMPARE(game.store.boolValue(u"isCrashlyticsDisabled"_s), refusedAfter);
}

void TestMainViewModel::routeChangesRestartTheEngineAfterADelay()
{
    Game game;
    // The engine was started while the Game was created, so the test counts from there.
    const int starts = game.audio.starts;
    game.audio.failure = u"gone"_s; // a failed restart raises nothing
    emit game.audio.routeChanged();
    game.driver.advance(100);
    emit game.audio.routeChanged();
    // Now 199 ms after the first change, 1 ms short of its 200 ms delay.
    game.driver.advance(99);
    QCOMPARE(game.audio.starts, starts);
    game.driver.advance(1);
    QCOMPARE(game.audio.starts, starts + 1);
    game.driver.advance(100);
    // Each change has its own delay: the second came at 100 ms and leads to a restart at 300 ms.
    // It neither replaces nor postpones the first.
    QCOMPARE(game.audio.starts, starts + 2);
    // Each restart stops the engine before starting it.
    QCOMPARE(game.audio.stops, 2);
    game.driver.advance(1'000);
    // Both restarts have failed, and a failure is not tried again by itself.
    QCOMPARE(game.audio.starts, starts + 2);
    QCOMPARE(game.vm.showAudioEngineAlert(), false);
    QVERIFY(game.crashReporter.calls.isEmpty());
}

void TestMainViewModel::lostMicrophoneRaisesItsAlert()
{
    Game game;
    game.startPlaying();
    // The game is already running, so this checks that the alert comes up without pausing or
    // ending it.
    emit game.audio.microphoneLost();
    QCOMPARE(game.vm.showMicrophoneLostAlert(), true);
    QVERIFY(game.vm.microphoneLostAlertMessage().contains(u"start it again"_s));
    // The game goes on without readings and ends with every note missed.
    QVERIFY(game.driver.runUntil(game.clock.now().addSecs(100), [&] { return game.vm.shouldShowResultsScreen(); }));
    QCOMPARE(game.vm.gameResults()->score, qint64(0));
}

QTEST_MAIN(TestMainViewModel)
#include "tst_mainviewmodel.moc"
