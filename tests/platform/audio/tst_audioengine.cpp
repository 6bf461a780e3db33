#include "Clock.h"
#include "DailyReminder.h"
#include "FakeCrashReporter.h"
#include "GameRewards.h"
#include "GameSettings.h"
#include "GuitarRender.h"
#include "IdleTimer.h"
#include "KeyValueStore.h"
#include "MainViewModel.h"
#include "PipeMicrophone.h"
#include "QtAudioEngine.h"
#include "RandomSource.h"
#include "TempSettingsFile.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <numbers>

#include <csignal>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

QString virtualMicDir()
{
    return qEnvironmentVariable("TONEWISE_VIRTUAL_MIC");
}

std::vector<float> sine(float frequency, double seconds, float amplitude = 0.3f)
{
    std::vector<float> samples(static_cast<std::size_t>(seconds * PipeMicrophone::sampleRate));
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = amplitude * std::sin(2.0f * std::numbers::pi_v<float> * frequency * float(i) / PipeMicrophone::sampleRate);
    return samples;
}

std::vector<float> filled(float value, double seconds)
{
    return std::vector<float>(static_cast<std::size_t>(seconds * PipeMicrophone::sampleRate), value);
}

// The game's whole listening path: the real engine on the default input,
// feeding a view-model that is playing a game.
struct Listening {
    Listening()
    {
        settings.setAmplitudeThreshold(0.02f);
        vm.requestMicrophoneAccess();
        vm.startGame();
        QObject::connect(&vm, &MainViewModel::playedNoteChanged, &vm,
                         [this] { heardNames.append(vm.playedNote()); });
    }

    TempSettingsFile file;
    KeyValueStore store{file.path()};
    GameSettings settings{store};
    RandomSource random{1};
    QtAudioEngine audio;
    NoGameRewards rewards;
    NoDailyReminder reminder;
    FakeCrashReporter crashReporter;
    NoIdleTimer idleTimer;
    MainViewModel vm{{settings, SystemClock::shared(), random, audio, rewards, reminder, crashReporter, idleTimer}};
    QStringList heardNames;
};

QString mostHeard(const QStringList& names)
{
    std::map<QString, int> counts;
    for (const QString& name : names)
        ++counts[name];
    auto best = std::max_element(counts.begin(), counts.end(),
                                 [](const auto& a, const auto& b) { return a.second < b.second; });
    return best == counts.end() ? QString() : best->first;
}

[[nodiscard]] bool playAndWait(PipeMicrophone& mic, const std::vector<float>& samples)
{
    mic.play(samples);
    const int ms = int(1000.0 * double(samples.size()) / PipeMicrophone::sampleRate) + 2000;
    const bool played = QTest::qWaitFor([&] { return mic.isIdle(); }, ms);
    QTest::qWait(300); // the last windows are still on their way
    return played;
}

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

const QString virtualMicScript = QStringLiteral(TONEWISE_SOURCE_DIR "/scripts/virtual-mic.sh");

} // namespace

class TestAudioEngine : public QObject {
    Q_OBJECT

private slots:
    void init();
    void sineIsNamed();
    void restartHearsOnlyNewSound();
    void guitarNotesAreNamed();
    void hostileStreamNamesNothing();
    void unpluggedMicrophoneComesBack();
    void noServerMeansNoAccess();
    void serverLossRaisesTheAlert();
    void frozenServerHoldsNothingUp();
};

// Qt connects to the sound server once per process, so each set-up runs in a
// process of its own, named by TONEWISE_AUDIO_SCENARIO; the shared virtual
// microphone is the default.
void TestAudioEngine::init()
{
    const QByteArray function = QTest::currentTestFunction();
    QByteArray scenario = "virtual-mic";
    if (function == "noServerMeansNoAccess")
        scenario = "no-server";
    else if (function == "serverLossRaisesTheAlert")
        scenario = "server-loss";
    else if (function == "frozenServerHoldsNothingUp")
        scenario = "frozen-server";
    if (qgetenv("TONEWISE_AUDIO_SCENARIO") != scenario)
        QSKIP("runs in another audio set-up");
    if (scenario == "virtual-mic" && virtualMicDir().isEmpty())
        QSKIP("needs the virtual microphone (TONEWISE_VIRTUAL_MIC)");
}

void TestAudioEngine::sineIsNamed()
{
    Listening listening;
    QVERIFY(listening.vm.hasMicrophoneAccess());
    PipeMicrophone mic(virtualMicDir() + u"/mic.fifo"_s);
    QSignalSpy readings(&listening.audio, &AudioEngine::readingAvailable);
    // The engine was started right after its construction, while its tap was
    // still being planned; readings begin once the tap is ready.
    QTRY_VERIFY_WITH_TIMEOUT(!readings.isEmpty(), 5000);
    readings.clear();
    QVERIFY(playAndWait(mic, sine(440.0f, 1.5)));
    QCOMPARE(mostHeard(listening.heardNames), u"A"_s);
    // About one reading per hop of 512 frames at 48 kHz while the stream runs.
    QVERIFY2(readings.size() > 80, qPrintable(QString::number(readings.size())));
}

void TestAudioEngine::restartHearsOnlyNewSound()
{
    Listening listening;
    PipeMicrophone mic(virtualMicDir() + u"/mic.fifo"_s);
    QSignalSpy readings(&listening.audio, &AudioEngine::readingAvailable);
    const auto near = [](const QList<QVariant>& reading, float frequency) {
        return std::abs(std::log2(reading[1].toFloat() / frequency)) < 1.0f / 24.0f; // a quarter tone
    };
    const auto heard = [&](float frequency) {
        return int(std::count_if(readings.cbegin(), readings.cend(), [&](const auto& r) { return near(r, frequency); }));
    };

    // Stopped as an A ends, the engine last analysed a window of it. (Stopped
    // during the A, the pipe would keep the A's next moments for the restart.)
    QTRY_VERIFY_WITH_TIMEOUT(!readings.isEmpty(), 5000);
    mic.play(sine(440.0f, 1.0));
    QTRY_VERIFY_WITH_TIMEOUT(heard(440.0f) > 0, 5000);
    QVERIFY(QTest::qWaitFor([&] { return mic.isIdle(); }, 5000));
    listening.audio.stop();
    QTest::qWait(300); // readings already queued
    readings.clear();

    // After the restart only the E played since is heard, at the full rate.
    QVERIFY(!listening.audio.start());
    QVERIFY(playAndWait(mic, sine(330.0f, 1.5)));
    QCOMPARE(heard(440.0f), 0);
    QVERIFY2(heard(330.0f) > 80, qPrintable(QString::number(heard(330.0f))));
}

void TestAudioEngine::guitarNotesAreNamed()
{
    const QList<std::pair<GuitarNote, QString>> cases{
        {{24, 40}, u"E"_s},  // nylon, low E string
        {{25, 45}, u"A"_s},  // steel, A string
        {{26, 55}, u"G"_s},  // jazz
        {{27, 59}, u"B"_s},  // clean electric
        {{29, 64}, u"E"_s},  // overdriven, high E string
        {{30, 73}, u"C♯"_s}, // distortion, 9th fret of the high E string
    };
    QList<GuitarNote> notes;
    for (const auto& [note, name] : cases)
        notes.append(note);
    const auto rendered = renderGuitarNotes(QDir::currentPath() + u"/rendered"_s, notes, 1.5);
    QVERIFY2(rendered, "FluidSynth could not render the notes");

    Listening listening;
    PipeMicrophone mic(virtualMicDir() + u"/mic.fifo"_s);
    for (qsizetype i = 0; i < cases.size(); ++i) {
        listening.heardNames.clear();
        QVERIFY(playAndWait(mic, (*rendered)[std::size_t(i)]));
        QCOMPARE(mostHeard(listening.heardNames), cases[i].second);
    }
}

void TestAudioEngine::hostileStreamNamesNothing()
{
    Listening listening;
    PipeMicrophone mic(virtualMicDir() + u"/mic.fifo"_s);
    QSignalSpy readings(&listening.audio, &AudioEngine::readingAvailable);

    std::vector<float> hostile = filled(std::numeric_limits<float>::quiet_NaN(), 0.5);
    for (const float value : {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                              std::numeric_limits<float>::denorm_min(), 1e-39f, 0.7f, -1.0f, 1.0f,
                              3e38f, -1e30f}) { // far beyond full scale: the tracker's sums overflowed
        const auto segment = filled(value, 0.3);
        hostile.insert(hostile.end(), segment.begin(), segment.end());
    }
    QVERIFY(playAndWait(mic, hostile));
    QVERIFY(readings.size() > 10);
    for (const QList<QVariant>& reading : readings) {
        QVERIFY(std::isfinite(reading[0].toFloat()));
        QVERIFY(std::isfinite(reading[1].toFloat()));
    }
    QVERIFY2(listening.heardNames.isEmpty(), qPrintable(listening.heardNames.join(u' ')));

    // Clipped at full scale, an A is still an A or nothing.
    auto clipped = sine(440.0f, 1.0, 8.0f);
    for (float& sample : clipped)
        sample = std::clamp(sample, -1.0f, 1.0f);
    QVERIFY(playAndWait(mic, clipped));
    for (const QString& heard : std::as_const(listening.heardNames))
        QCOMPARE(heard, u"A"_s);
}

void TestAudioEngine::unpluggedMicrophoneComesBack()
{
    Listening listening;
    PipeMicrophone mic(virtualMicDir() + u"/mic.fifo"_s);
    QSignalSpy readings(&listening.audio, &AudioEngine::readingAvailable);
    QSignalSpy routeChanges(&listening.audio, &AudioEngine::routeChanged);
    mic.play(sine(440.0f, 8.0));
    QTRY_VERIFY_WITH_TIMEOUT(readings.size() > 5, 5000);

    QCOMPARE(QProcess::execute(virtualMicScript, {u"unplug"_s, virtualMicDir()}), 0);
    QTRY_VERIFY_WITH_TIMEOUT(routeChanges.size() >= 1, 5000);
    QTest::qWait(500);
    QCOMPARE(QProcess::execute(virtualMicScript, {u"plug"_s, virtualMicDir()}), 0);
    QTRY_VERIFY_WITH_TIMEOUT(routeChanges.size() >= 2, 5000);

    // After the restart the A is heard again.
    listening.heardNames.clear();
    readings.clear();
    QTRY_VERIFY_WITH_TIMEOUT(listening.heardNames.contains(u"A"_s), 5000);
    QVERIFY(!listening.vm.showMicrophoneLostAlert());
    QTRY_VERIFY_WITH_TIMEOUT(mic.isIdle(), 10'000);
}

void TestAudioEngine::noServerMeansNoAccess()
{
    Listening listening;
    QCOMPARE(listening.vm.hasMicrophoneAccess(), false);
    QCOMPARE(listening.vm.showMicAccessAlert(), true);
    QCOMPARE(listening.vm.showSplash(), true);
}

void TestAudioEngine::serverLossRaisesTheAlert()
{
    QTemporaryDir dir;
    QCOMPARE(QProcess::execute(virtualMicScript, {u"start"_s, dir.path()}), 0);
    qputenv("PULSE_SERVER", "unix:" + QFile::encodeName(dir.path()) + "/native");
    auto stopServer = qScopeGuard([&] { QProcess::execute(virtualMicScript, {u"stop"_s, dir.path()}); });

    Listening listening;
    QVERIFY(listening.vm.hasMicrophoneAccess());
    PipeMicrophone mic(dir.path() + u"/mic.fifo"_s);
    mic.play(sine(440.0f, 3.0));
    QTRY_VERIFY_WITH_TIMEOUT(listening.heardNames.contains(u"A"_s), 5000);

    QCOMPARE(QProcess::execute(virtualMicScript, {u"stop"_s, dir.path()}), 0);
    QTRY_VERIFY_WITH_TIMEOUT(listening.vm.showMicrophoneLostAlert(), 5000);

    // Nothing spins after the loss: the process stays mostly idle.
    const double before = cpuSeconds();
    QTest::qWait(2000);
    QVERIFY2(cpuSeconds() - before < 1.0, qPrintable(QString::number(cpuSeconds() - before)));
    listening.vm.quitGame();
}

// A sound server that is stopped (SIGSTOP), not gone, answers nothing; when
// it is continued it hands over everything it kept at once.
void TestAudioEngine::frozenServerHoldsNothingUp()
{
    QTemporaryDir dir;
    QCOMPARE(QProcess::execute(virtualMicScript, {u"start"_s, dir.path()}), 0);
    qputenv("PULSE_SERVER", "unix:" + QFile::encodeName(dir.path()) + "/native");
    auto stopServer = qScopeGuard([&] { QProcess::execute(virtualMicScript, {u"stop"_s, dir.path()}); });
    QFile pidFile(dir.filePath(u"pulseaudio.pid"_s));
    QVERIFY(pidFile.open(QIODevice::ReadOnly));
    const pid_t server = pid_t(pidFile.readAll().trimmed().toInt());
    QVERIFY(server > 0);
    auto thaw = qScopeGuard([server] { ::kill(server, SIGCONT); });

    // Frozen before the engine is made: the game starts without the microphone.
    QCOMPARE(::kill(server, SIGSTOP), 0);
    {
        Listening listening;
        QCOMPARE(listening.vm.hasMicrophoneAccess(), false);
        QCOMPARE(listening.vm.showMicAccessAlert(), true);
        QCOMPARE(::kill(server, SIGCONT), 0);
    }

    // Frozen mid-game: the pipe keeps what is played meanwhile, as a server's
    // buffers would, and hands it over when the server goes on.
    Listening listening;
    QVERIFY(listening.vm.hasMicrophoneAccess());
    const QByteArray fifo = QFile::encodeName(dir.filePath(u"mic.fifo"_s));
    const int keepOpen = ::open(fifo.constData(), O_WRONLY | O_NONBLOCK);
    QVERIFY(keepOpen >= 0);
    auto closePipe = qScopeGuard([keepOpen] { ::close(keepOpen); });
    QVERIFY(::fcntl(keepOpen, F_SETPIPE_SZ, 1 << 20) >= (1 << 20));
    PipeMicrophone mic(QString::fromLocal8Bit(fifo));
    QSignalSpy readings(&listening.audio, &AudioEngine::readingAvailable);
    mic.play(sine(440.0f, 3.0));
    QTRY_VERIFY_WITH_TIMEOUT(listening.heardNames.contains(u"A"_s), 5000);

    QCOMPARE(::kill(server, SIGSTOP), 0);
    const std::vector<float> kept = sine(440.0f, 4.0);
    const auto bytes = qsizetype(kept.size() * sizeof(float));
    QCOMPARE(::write(keepOpen, kept.data(), std::size_t(bytes)), bytes);
    QTest::qWait(4000); // the event loop goes on meanwhile
    readings.clear();
    QCOMPARE(::kill(server, SIGCONT), 0);
    QTest::qWait(3000);
    // About 94 readings a second in real time, and a quarter of a second of
    // what was kept; replayed, the 4 s kept would add some 370.
    QVERIFY2(readings.size() < 3 * 94 + 24 + 30, qPrintable(QString::number(readings.size())));
    listening.heardNames.clear();
    mic.play(sine(440.0f, 2.0));
    QTRY_VERIFY_WITH_TIMEOUT(listening.heardNames.contains(u"A"_s), 5000);
    listening.vm.quitGame();
}

QTEST_GUILESS_MAIN(TestAudioEngine)
#include "tst_audioengine.moc"
