// Ten 100-note games at the fastest speed, one after another in one process,
// with the virtual microphone playing rendered guitar notes all along; prints
// the resident memory after each game and how far the spawn timer strayed.
//
// Needs the virtual microphone (bench/soak/run.sh starts one). SOAK_GAMES and
// SOAK_NOTES shorten the run.

#include "Clock.h"
#include "DailyReminder.h"
#include "FakeCrashReporter.h"
#include "GameRewards.h"
#include "GameSettings.h"
#include "GuitarRender.h"
#include "IdleTimer.h"
#include "KeyValueStore.h"
#include "MainViewModel.h"
#include "NoteListModel.h"
#include "PipeMicrophone.h"
#include "QtAudioEngine.h"
#include "RandomSource.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

double residentMegabytes()
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return 0.0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0.0;
}

int envOr(const char* name, int fallback)
{
    const int value = qEnvironmentVariableIntValue(name);
    return value > 0 ? value : fallback;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QString micDir = qEnvironmentVariable("TONEWISE_VIRTUAL_MIC");
    if (micDir.isEmpty()) {
        std::fprintf(stderr, "bench_soak: run it through bench/soak/run.sh (needs the virtual microphone)\n");
        return 2;
    }
    const int games = envOr("SOAK_GAMES", 10);
    const int notesPerGame = envOr("SOAK_NOTES", 100);
    constexpr double interval = 1.5; // "Fastest"

    QTemporaryDir dir;
    QList<GuitarNote> notes;
    for (const int midi : {40, 45, 50, 55, 59, 64, 47, 52, 57, 62, 67, 69})
        notes.append({25, midi});
    const auto rendered = renderGuitarNotes(dir.filePath(u"rendered"_s), notes, 1.0);
    if (!rendered) {
        std::fprintf(stderr, "bench_soak: FluidSynth could not render the notes\n");
        return 1;
    }

    KeyValueStore store(dir.filePath(u"settings.ini"_s));
    GameSettings settings(store);
    settings.setNoteDropFrequency(interval);
    settings.setNotesToBePlayed(notesPerGame);
    settings.setAmplitudeThreshold(0.02f);
    RandomSource random(7);
    QtAudioEngine audio;
    NoGameRewards rewards;
    NoDailyReminder reminder;
    FakeCrashReporter crashReporter;
    NoIdleTimer idleTimer;
    MainViewModel vm({settings, SystemClock::shared(), random, audio, rewards, reminder, crashReporter, idleTimer});
    vm.requestMicrophoneAccess();
    if (!vm.hasMicrophoneAccess()) {
        std::fprintf(stderr, "bench_soak: no microphone\n");
        return 1;
    }

    // The guitarist never stops: a new note whenever the last one is done.
    PipeMicrophone mic(micDir + u"/mic.fifo"_s);
    std::size_t next = 0;
    QTimer guitarist;
    QObject::connect(&guitarist, &QTimer::timeout, [&] {
        if (mic.isIdle())
            mic.play((*rendered)[next++ % rendered->size()]);
    });
    guitarist.start(100);

    // When each note is spawned, against the timer's own schedule.
    QElapsedTimer clock;
    clock.start();
    QList<qint64> spawned;
    QObject::connect(vm.notesModel(), &QAbstractItemModel::rowsInserted, [&] { spawned.append(clock.nsecsElapsed()); });
    long readings = 0;
    QObject::connect(&audio, &AudioEngine::readingAvailable, [&] { ++readings; });
    bool ended = false;
    QObject::connect(&vm, &MainViewModel::gameResultsChanged, [&] { ended = vm.hasGameResults(); });

    std::printf("game  rss_MB  notes  score  readings  worst_gap_ms  drift_ms\n");
    double firstRss = 0.0;
    double lastRss = 0.0;
    double worstDrift = 0.0;
    double worstGap = 0.0;
    for (int game = 1; game <= games; ++game) {
        spawned.clear();
        readings = 0;
        ended = false;
        vm.startGame();
        vm.countdownEnded(); // the countdown's three seconds are not what is measured
        while (!ended)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        const qint64 score = vm.hasGameResults() ? vm.gameResultsOrEmpty().score : -1;
        vm.closeResults();
        QCoreApplication::processEvents();

        // Gap: one spawn to the next against the interval. Drift: the last
        // spawn against first + (n - 1) intervals, the timer's accumulated error.
        double gap = 0.0;
        for (qsizetype i = 1; i < spawned.size(); ++i)
            gap = std::max(gap, std::fabs(double(spawned[i] - spawned[i - 1]) / 1e6 - interval * 1000.0));
        const double drift = spawned.size() > 1
            ? double(spawned.last() - spawned.first()) / 1e6 - interval * 1000.0 * double(spawned.size() - 1)
            : 0.0;
        const double rss = residentMegabytes();
        if (game == 1)
            firstRss = rss;
        lastRss = rss;
        worstGap = std::max(worstGap, gap);
        worstDrift = std::max(worstDrift, std::fabs(drift));
        std::printf("%4d  %6.1f  %5lld  %5lld  %8ld  %12.1f  %8.1f\n", game, rss, static_cast<long long>(spawned.size()),
                    static_cast<long long>(score), readings, gap, drift);
        std::fflush(stdout);
    }
    std::printf("RSS growth from game 1 to game %d: %.1f MB; worst gap %.1f ms; worst drift %.1f ms "
                "(one game tick is 100 ms)\n",
                games, lastRss - firstRss, worstGap, worstDrift);
    return 0;
}
