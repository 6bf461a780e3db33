// Times how long QtAudioEngine::start() holds the main thread, against a private
// virtual microphone, and how long the pitch tap's FFT planning takes.
//
//   bench_audio_start [runs]
//
// Each run is a process of its own, so that each meets a cold FFTW planner and a
// fresh connection to the sound server, as the game does when its window opens.
// A run builds the engine, starts it at once, waits for the first reading, stops,
// starts again and waits for the next reading. Planning is timed in other fresh
// processes: a first PitchTap at 48 kHz (cold) and a second one (warm: FFTW keeps
// what it measured for the rest of the process).

#include "PipeMicrophone.h"
#include "PitchTap.h"
#include "QtAudioEngine.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

double msSince(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

// Runs the event loop until `done` holds or `timeoutMs` passes; the time waited
// in ms, or none on time-out.
template <typename Done>
std::optional<double> waitFor(Done done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return std::nullopt;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    return msSince(timer);
}

int startRun()
{
    const QString micDir = qEnvironmentVariable("TONEWISE_VIRTUAL_MIC");
    PipeMicrophone mic(micDir + u"/mic.fifo"_s);
    std::vector<float> tone(std::size_t(PipeMicrophone::sampleRate) * 10);
    for (std::size_t i = 0; i < tone.size(); ++i)
        tone[i] = 0.3f * std::sin(2.0f * std::numbers::pi_v<float> * 440.0f * float(i) / PipeMicrophone::sampleRate);
    mic.play(tone);

    QElapsedTimer timer;
    timer.start();
    QtAudioEngine engine;
    const double construct = msSince(timer);

    int readings = 0;
    QObject::connect(&engine, &AudioEngine::readingAvailable, &engine, [&] { ++readings; });

    double starts[2] = {};
    double firstReadings[2] = {};
    for (int i = 0; i < 2; ++i) {
        readings = 0;
        timer.restart();
        if (const auto error = engine.start()) {
            std::fprintf(stderr, "start failed: %s\n", qPrintable(*error));
            return 1;
        }
        starts[i] = msSince(timer);
        if (!waitFor([&] { return readings > 0; }, 10'000)) {
            std::fprintf(stderr, "no reading within 10 s\n");
            return 1;
        }
        firstReadings[i] = msSince(timer);
        engine.stop();
        waitFor([] { return false; }, 200); // readings already queued arrive now
    }
    std::printf("%.2f %.2f %.2f %.2f %.2f\n", construct, starts[0], firstReadings[0], starts[1], firstReadings[1]);
    return 0;
}

int planRun()
{
    double ms[2] = {};
    for (double& m : ms) {
        QElapsedTimer timer;
        timer.start();
        PitchTap tap(48000.0);
        m = msSince(timer);
    }
    std::printf("%.2f %.2f\n", ms[0], ms[1]);
    return 0;
}

std::optional<std::vector<double>> runChild(const QString& mode, const QProcessEnvironment& env)
{
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {mode});
    if (!child.waitForFinished(60'000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return std::nullopt;
    std::vector<double> figures;
    for (const QByteArray& field : child.readAllStandardOutput().simplified().split(' '))
        figures.push_back(field.toDouble());
    return figures;
}

void printTable(const char* title, const std::vector<const char*>& columns, const std::vector<std::vector<double>>& rows)
{
    std::printf("\n%s\n%-8s", title, "run");
    for (const char* column : columns)
        std::printf("%16s", column);
    std::printf("\n");
    for (std::size_t r = 0; r < rows.size(); ++r) {
        std::printf("%-8zu", r + 1);
        for (const double value : rows[r])
            std::printf("%16.2f", value);
        std::printf("\n");
    }
    for (const bool median : {true, false}) {
        std::printf("%-8s", median ? "median" : "max");
        for (std::size_t c = 0; c < columns.size(); ++c) {
            std::vector<double> values;
            for (const auto& row : rows)
                values.push_back(row[c]);
            std::sort(values.begin(), values.end());
            std::printf("%16.2f", median ? values[values.size() / 2] : values.back());
        }
        std::printf("\n");
    }
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.contains(u"--start"_s))
        return startRun();
    if (args.contains(u"--plan"_s))
        return planRun();

    const int runs = args.size() > 1 ? std::max(1, args[1].toInt()) : 7;
    QTemporaryDir dir;
    const QString script = QStringLiteral(TONEWISE_VIRTUAL_MIC_SCRIPT);
    if (QProcess::execute(script, {u"start"_s, dir.path()}) != 0) {
        std::fprintf(stderr, "the virtual microphone did not start\n");
        return 1;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"PULSE_SERVER"_s, u"unix:"_s + dir.path() + u"/native"_s);
    env.insert(u"TONEWISE_VIRTUAL_MIC"_s, dir.path());

    std::vector<std::vector<double>> startRows;
    std::vector<std::vector<double>> planRows;
    bool failed = false;
    for (int i = 0; i < runs && !failed; ++i) {
        const auto figures = runChild(u"--start"_s, env);
        failed = !figures || figures->size() != 5;
        if (!failed)
            startRows.push_back(*figures);
    }
    QProcess::execute(script, {u"stop"_s, dir.path()});
    for (int i = 0; i < runs && !failed; ++i) {
        const auto figures = runChild(u"--plan"_s, env);
        failed = !figures || figures->size() != 2;
        if (!failed)
            planRows.push_back(*figures);
    }
    if (failed) {
        std::fprintf(stderr, "a run failed\n");
        return 1;
    }

    std::printf("Main-thread wall time in ms, %d processes; 'reading' is from start() to the first reading.\n", runs);
    printTable("QtAudioEngine on the virtual microphone",
               {"construct", "first start", "first reading", "later start", "later reading"}, startRows);
    printTable("Planning a PitchTap at 48 kHz (FFTW_MEASURE)", {"cold", "warm"}, planRows);
    return 0;
}
