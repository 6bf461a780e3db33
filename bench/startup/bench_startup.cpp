// Start-up of the whole application as a player starts it. One run per
// process (Qt connects to the sound server once per process); run.sh repeats
// it and summarises. Prints one line of figures in milliseconds and MiB:
//   to_main app_built first_frame first_start later_start peak_rss

#include "MainViewModel.h"
#include "QuillmarkApp.h"

#include <QElapsedTimer>
#include <QFile>
#include <QQuickWindow>
#include <QTimer>

#include <cstdio>

#include <sys/resource.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Milliseconds since the kernel started this process (10 ms resolution), so
// that loading and static initialisation count too.
double msSinceProcessStart()
{
    QFile stat(u"/proc/self/stat"_s);
    QFile uptime(u"/proc/uptime"_s);
    if (!stat.open(QIODevice::ReadOnly) || !uptime.open(QIODevice::ReadOnly))
        return 0.0;
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    const double startTicks = fields.value(19).toDouble(); // starttime, the 22nd field of the line
    const double upSeconds = uptime.readAll().split(' ').value(0).toDouble();
    return (upSeconds - startTicks / double(sysconf(_SC_CLK_TCK))) * 1000.0;
}

double ms(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    const double toMain = msSinceProcessStart();
    QElapsedTimer sinceMain;
    sinceMain.start();

    QuillmarkApp app(argc, argv);
    const double appBuilt = toMain + ms(sinceMain);
    MainViewModel& vm = app.graph().viewModel();
    QQuickWindow* window = app.window();
    if (!window)
        return 1;

    double firstFrame = -1.0;
    double firstStart = -1.0;
    double laterStart = -1.0;
    QObject::connect(window, &QQuickWindow::frameSwapped, &vm, [&] {
        if (firstFrame < 0)
            firstFrame = toMain + ms(sinceMain);
    }, Qt::DirectConnection);

    // Access is granted right before the engine starts, on the main thread:
    // the next turn of the event loop comes when the start has returned.
    QElapsedTimer startTimer;
    QObject::connect(&vm, &MainViewModel::hasMicrophoneAccessChanged, &vm, [&] {
        if (firstStart >= 0 || startTimer.isValid())
            return;
        startTimer.start();
        QTimer::singleShot(0, &vm, [&] {
            firstStart = ms(startTimer);
            // A game's start stops and starts the engine again.
            QTimer::singleShot(500, &vm, [&] {
                QElapsedTimer later;
                later.start();
                vm.startGame();
                laterStart = ms(later);
                vm.quitGame();
                QCoreApplication::quit();
            });
        });
    });
    QTimer::singleShot(20'000, &vm, [] { QCoreApplication::exit(2); });

    const int code = app.exec();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%.1f %.1f %.1f %.2f %.2f %.1f\n", toMain, appBuilt, firstFrame, firstStart, laterStart,
                double(usage.ru_maxrss) / 1024.0);
    return code;
}
