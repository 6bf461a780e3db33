// Frame cost of the game screen at its busiest: a game at the fastest speed
// with every note the screen can hold falling, readings arriving at the tap's
// rate (about 94 a second) and a hit every other note. Measures, after a
// warm-up, the time from afterAnimating to frameSwapped of each frame and the
// process's CPU seconds per second, and prints one table row.
//
//   bench_frames phone|tablet LABEL [FRAMES]
//
// Run it offscreen with the software renderer and under Xvfb with OpenGL:
// `make bench-frames` does both, at phone and tablet size.

#include "DeviceProfile.h"
#include "FakedGraph.h"
#include "GameSettings.h"
#include "MainViewModel.h"
#include "QmlTypes.h"
#include "RootScreen.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <QtQml/QQmlExtensionPlugin>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <numbers>
#include <vector>

#include <sys/resource.h>

Q_IMPORT_QML_PLUGIN(TonewisePlugin)

using namespace Qt::StringLiterals;

namespace {

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication application(argc, argv);
    const QStringList args = application.arguments();
    const bool tablet = args.value(1) == u"tablet"_s;
    const QString label = args.value(2, u"?"_s);
    const int wanted = std::max(600, args.value(3).toInt());
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(u"config"_s)));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath(u"data"_s)));

    QQmlEngine probe;
    DeviceProfileForeign::create(&probe, &probe)->setIsTablet(tablet);

    // The real clock: the notes fall as they do in a game.
    FakedGraph faked;
    faked.replacements.clock = nullptr;
    AppGraph graph(faked.replacements);
    MainViewModel& vm = graph.viewModel();
    graph.settings().setNotesToBePlayed(100);
    graph.settings().setNoteDropFrequency(1.5);
    graph.settings().setHasSeenOnboarding(true);
    vm.requestMicrophoneAccess();

    QQmlApplicationEngine engine;
    if (!loadRootScreen(engine, vm, graph.settingsController()))
        return 1;
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
    window->resize(tablet ? QSize(820, 1180) : QSize(390, 844));

    vm.startGame();
    vm.countdownEnded();

    // Readings at the tap's rate: a note sounding, a wave that moves; every
    // other note that enters its window is hit.
    int readingCount = 0;
    QTimer readings;
    readings.setTimerType(Qt::PreciseTimer);
    QObject::connect(&readings, &QTimer::timeout, &vm, [&] {
        ++readingCount;
        const float amplitude = 0.15f + 0.1f * float(std::sin(double(readingCount) * 0.05));
        float frequency = 196.0f + 40.0f * float(std::sin(double(readingCount) * 0.01));
        for (const NoteWithGuitarString& note : vm.notes()) {
            if (note.note.isReady && !note.note.wasPlayed && (readingCount / 40) % 2 == 0)
                frequency = note.note.frequency;
        }
        emit faked.audio.readingAvailable(amplitude, frequency);
    });
    readings.start(11); // about 94 a second, as 512-frame hops at 48 kHz

    std::mutex mutex;
    std::vector<double> costs;
    std::atomic<bool> measuring{false};
    std::chrono::steady_clock::time_point animated;
    QObject::connect(window, &QQuickWindow::afterAnimating, window, [&] {
        std::lock_guard lock(mutex);
        animated = std::chrono::steady_clock::now();
    }, Qt::DirectConnection);
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [&] {
        const auto now = std::chrono::steady_clock::now();
        std::lock_guard lock(mutex);
        if (measuring)
            costs.push_back(std::chrono::duration<double, std::milli>(now - animated).count());
    }, Qt::DirectConnection);

    double cpuStart = 0.0;
    QElapsedTimer wall;
    // Warm-up: 7 s, until the first notes are near the end of their fall.
    QTimer::singleShot(7000, &vm, [&] {
        cpuStart = cpuSeconds();
        wall.start();
        measuring = true;
    });
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &vm, [&] {
        std::lock_guard lock(mutex);
        if (measuring && int(costs.size()) >= wanted)
            QCoreApplication::quit();
    });
    check.start(100);
    QTimer::singleShot(120'000, &vm, [] { QCoreApplication::exit(2); });

    const int code = application.exec();
    measuring = false;
    const double cpuPerSecond = (cpuSeconds() - cpuStart) / (double(wall.nsecsElapsed()) / 1e9);
    // The render thread may still be swapping: take the figures and let go of
    // the lock before the window is torn down.
    std::vector<double> taken;
    {
        std::lock_guard lock(mutex);
        taken.swap(costs);
    }
    if (taken.empty())
        return 1;
    std::vector<double> sorted = taken;
    std::sort(sorted.begin(), sorted.end());
    const auto at = [&](double p) { return sorted[std::min(sorted.size() - 1, std::size_t(p * double(sorted.size())))]; };
    double sum = 0.0;
    for (double cost : taken)
        sum += cost;
    std::printf("%-22s %-7s %6zu %8.2f %8.2f %8.2f %8.2f  %5.2f\n", qPrintable(label), tablet ? "tablet" : "phone",
                taken.size(), sum / double(taken.size()), at(0.5), at(0.99), sorted.back(), cpuPerSecond);
    std::fflush(stdout);
    vm.quitGame();
    return code;
}
