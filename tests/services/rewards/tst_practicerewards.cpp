/*
 * Checks how finished games extend the daily streak and unlock achievements, first on
 * PracticeRewards alone and then through a whole game run by MainViewModel. Time comes from a
 * FakeClock that the tests move by hand, so days pass without waiting. Results are read from the
 * settings object and again from a second KeyValueStore on the same file, which shows that they
 * were really written.
 */
#include "FakeAudioEngine.h"
#include "FakeClock.h"
#include "FakeCrashReporter.h"
#include "FakeNotificationPresenter.h"
#include "GameSettings.h"
#include "KeyValueStore.h"
#include "LocalNotificationCenter.h"
#include "IdleTimer.h"
#include "MainViewModel.h"
#include "NoteNames.h"
#include "NotificationManager.h"
#include "PracticeRewards.h"
#include "RandomSource.h"
#include "TempSettingsFile.h"
#include "TimerDriver.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Keeps the order of the list, so the comparisons below also check the order in which achievements
// are reported.
QStringList ids(const QList<Achievement>& achievements)
{
    QStringList list;
    for (const Achievement& a : achievements)
        list.append(a.id);
    return list;
}

// Each member is built from those above it: the store from the file, the settings from the store,
// the rewards from the settings and the clock. Changing the order would hand out objects that do
// not exist yet.
struct Rewards {
    TempSettingsFile file;
    KeyValueStore store{file.path()};
    GameSettings settings{store};
    FakeClock clock{QDateTime(QDate(2026, 12, 1), QTime(18, 0))};
    PracticeRewards rewards{settings, clock};

    QStringList finishGame(qint64 score, qint64 totalNotes)
    {
        // The streak has to be updated first, because the achievements are judged by its new
        // value: the third day must already count as 3.
        rewards.updateStreak();
        return ids(rewards.checkAchievements(score, totalNotes));
    }
    // Opens the file afresh instead of asking settings. The key is there even before anything is
    // unlocked, since GameSettings writes the list when it loads.
    QStringList stored() const { return KeyValueStore(file.path()).stringListValue(u"unlockedAchievements"_s).value(); }
};

} // namespace

class TestPracticeRewards : public QObject {
    Q_OBJECT

private slots:
    void streakAchievementsOnlyOnTheirFirstDay();
    void perfectGameOnTheSeventhDay();
    void finishedGameRewardsAndWithdrawsTodaysReminder();
};

void TestPracticeRewards::streakAchievementsOnlyOnTheirFirstDay()
{
    Rewards r;
    QCOMPARE(r.finishGame(3, 20), QStringList{});
    QCOMPARE(r.settings.currentStreak(), qint64(1));
    // The date is kept as midnight of the day played, not as the 18:00 of the game.
    QCOMPARE(r.settings.lastPlayedDate(), std::optional(QDateTime(QDate(2026, 12, 1), QTime(0, 0))));

    // Calendar days count, not hours: this game comes almost 30 hours after the first and the next
    // one only two minutes later, yet each adds one day.
    r.clock.set(QDateTime(QDate(2026, 12, 2), QTime(23, 59)));
    QCOMPARE(r.finishGame(3, 20), QStringList{});
    r.clock.set(QDateTime(QDate(2026, 12, 3), QTime(0, 1)));
    QCOMPARE(r.finishGame(3, 20), QStringList{u"3d_streak"_s});
    // A second game on the same day leaves the streak at 3 and does not report the award again.
    r.clock.set(QDateTime(QDate(2026, 12, 3), QTime(21, 0)));
    QCOMPARE(r.finishGame(3, 20), QStringList{});
    QCOMPARE(r.settings.currentStreak(), qint64(3));
    QCOMPARE(r.stored(), QStringList{u"3d_streak"_s});

    // A break restarts the streak, and reaching 3 again unlocks nothing new.
    for (int day : {5, 6, 7}) {
        r.clock.set(QDateTime(QDate(2026, 12, day), QTime(12, 0)));
        QCOMPARE(r.finishGame(3, 20), QStringList{});
    }
    QCOMPARE(r.settings.currentStreak(), qint64(3));

    const KeyValueStore reread(r.file.path());
    QCOMPARE(reread.int64Value(u"currentStreak"_s), qint64(3));
    QCOMPARE(reread.dateValue(u"lastPlayedDate"_s), std::optional(QDateTime(QDate(2026, 12, 7), QTime(0, 0))));
}

void TestPracticeRewards::perfectGameOnTheSeventhDay()
{
    Rewards r;
    // Already unlocked, so it must stay in the stored list but not be reported as new.
    r.settings.unlockAchievement(u"top_speed"_s);
    r.settings.setCurrentStreak(6);
    // The day before the clock's 1 December, so the streak goes from 6 to 7 across a month's end.
    r.settings.setLastPlayedDate(QDateTime(QDate(2026, 11, 30), QTime(0, 0)));
    r.settings.setNoteDropFrequency(1.5);

    // Passing 3 days earlier does not count now: 3d_streak is still locked, but a streak of 7 does
    // not report it.
    QCOMPARE(r.finishGame(20, 20), (QStringList{u"perfect_game"_s, u"7d_streak"_s}));
    // Stored in catalogue order, which puts top_speed between the two new ids.
    QCOMPARE(r.stored(), (QStringList{u"perfect_game"_s, u"top_speed"_s, u"7d_streak"_s}));
    QCOMPARE(r.finishGame(20, 20), QStringList{});
}

// A whole game on the day after the reminder was scheduled, from the start
// screen to the results card.
void TestPracticeRewards::finishedGameRewardsAndWithdrawsTodaysReminder()
{
    TempSettingsFile file;
    KeyValueStore store(file.path());
    GameSettings settings(store);
    FakeClock clock(QDateTime(QDate(2026, 12, 13), QTime(17, 0)));
    QTemporaryDir data;
    FakeNotificationPresenter presenter;
    LocalNotificationCenter center(data.filePath(u"pending.json"_s), clock, presenter);
    QStringList log;
    NotificationManager reminders(center, clock, [&log](const QString& line) { log.append(line); });
    reminders.scheduleDailyReminder();

    settings.setCurrentStreak(2);
    settings.setLastPlayedDate(QDateTime(QDate(2026, 12, 13), QTime(0, 0)));
    settings.setNotesToBePlayed(1);
    // Every note but A is avoided, so the single note of this game must be an A, whatever the
    // random source gives.
    QStringList avoided(chromaticSharpNames().cbegin(), chromaticSharpNames().cend());
    avoided.removeAll(u"A"_s);
    settings.setNotesToAvoid(avoided);

    clock.set(QDateTime(QDate(2026, 12, 14), QTime(18, 0)));
    RandomSource random(7);
    FakeAudioEngine audio;
    FakeCrashReporter crashReporter;
    PracticeRewards rewards(settings, clock);
    NoIdleTimer idleTimer;
    MainViewModel vm({settings, clock, random, audio, rewards, reminders, crashReporter, idleTimer});
    TimerDriver driver(vm, clock);
    vm.requestMicrophoneAccess();
    vm.startGame();
    vm.startNoteTimer();
    vm.startGameLoop();
    driver.advance(5'000);
    // 220 Hz is an A, and 0.5 lies well above the default amplitude threshold of 0.09. One hit out
    // of one note makes the game perfect.
    vm.handlePitchReading(0.5f, 220.0f);
    QVERIFY(driver.runUntil(clock.now().addSecs(5), [&] { return vm.shouldShowResultsScreen(); }));

    // The streak of 2 was last extended on the 13th, so a game on the 14th brings it to 3.
    QCOMPARE(ids(vm.unlockedAchievements()), (QStringList{u"perfect_game"_s, u"3d_streak"_s}));
    const KeyValueStore reread(file.path());
    QCOMPARE(reread.int64Value(u"currentStreak"_s), qint64(3));
    QCOMPARE(reread.dateValue(u"lastPlayedDate"_s), std::optional(QDateTime(QDate(2026, 12, 14), QTime(0, 0))));
    QCOMPARE(reread.stringListValue(u"unlockedAchievements"_s), std::optional(QStringList{u"perfect_game"_s, u"3d_streak"_s}));
    // The reminder scheduled the day before is withdrawn by the finished game, without any call
    // from the test.
    QVERIFY(center.pendingRequests().isEmpty());
    QCOMPARE(log, QStringList{u"Today's notification has been canceled."_s});
}

QTEST_GUILESS_MAIN(TestPracticeRewards)
#include "tst_practicerewards.moc"
