#include "E2eApp.h"
#include "GameSettings.h"
#include "MainViewModel.h"
#include "NoteListModel.h"
#include "QuillmarkApp.h"
#include "VirtualGuitarist.h"

#include <QDir>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <map>

using namespace Qt::StringLiterals;

namespace {

const QStringList pitchClasses{u"C"_s, u"C♯"_s, u"D"_s, u"D♯"_s, u"E"_s, u"F"_s,
                               u"F♯"_s, u"G"_s, u"G♯"_s, u"A"_s, u"A♯"_s, u"B"_s};

// A player at the virtual microphone who watches the notes fall and, as each
// enters its hit window, plays its name on an octave of their own choosing.
class Player : public QObject {
public:
    Player(MainViewModel& vm, VirtualGuitarist& guitarist, std::map<QString, std::vector<std::vector<float>>> sounds)
        : m_vm(vm), m_guitarist(guitarist), m_sounds(std::move(sounds))
    {
        connect(vm.notesModel(), &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex&, int first, int last) {
            for (int row = first; row <= last; ++row)
                noteFalls(m_vm.notes().at(row));
        });
        connect(&vm.gameSettings(), &GameSettings::gameScoreChanged, this, &Player::scored);
    }

    // Milliseconds from each played note's first sample to its hit.
    QList<double> latencies() const { return m_latencies; }

private:
    void noteFalls(const NoteWithGuitarString& note)
    {
        // Into the window 50 ms after it opens, so that the first sound lands in it.
        const qint64 ageMs = note.note.timeSpawned.msecsTo(QDateTime::currentDateTime());
        const qint64 windowOpensMs = qint64((m_vm.gameSettings().noteDropAnimationTime() - 1.5) * 1000);
        QTimer::singleShot(std::max<qint64>(0, windowOpensMs + 50 - ageMs), this, [this, id = note.id, name = note.note.noteNameSharp] {
            const auto& takes = m_sounds.at(name);
            const auto& take = takes[m_random.bounded(int(takes.size()))];
            m_onsets[id] = m_guitarist.play(take);
        });
    }

    void scored()
    {
        const auto now = VirtualGuitarist::Clock::now();
        for (const NoteWithGuitarString& note : m_vm.notes()) {
            const auto onset = m_onsets.find(note.id);
            if (!note.note.wasPlayed || onset == m_onsets.end())
                continue;
            m_latencies.append(std::chrono::duration<double, std::milli>(now - onset->second).count());
            m_onsets.erase(onset);
        }
    }

    MainViewModel& m_vm;
    VirtualGuitarist& m_guitarist;
    std::map<QString, std::vector<std::vector<float>>> m_sounds;
    std::map<QUuid, VirtualGuitarist::Clock::time_point> m_onsets;
    QList<double> m_latencies;
    QRandomGenerator m_random{20261214};
};

double percentile(QList<double> values, double p)
{
    if (values.isEmpty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const auto index = qsizetype(std::ceil(p * double(values.size()))) - 1;
    return values[std::clamp<qsizetype>(index, 0, values.size() - 1)];
}

} // namespace

// The real application, played through its screens and the microphone.
class TestE2eGame : public QObject {
    Q_OBJECT

public:
    explicit TestE2eGame(QuillmarkApp& app)
        : m_app(app) {}

private slots:
    void init() { QTest::failOnWarning(QRegularExpression(u"qml|QML"_s)); }
    void everyNotePlayedRightIsScored();

private:
    QuillmarkApp& m_app;
};

void TestE2eGame::everyNotePlayedRightIsScored()
{
    const QString micFolder = qEnvironmentVariable("TONEWISE_VIRTUAL_MIC");
    if (micFolder.isEmpty())
        QSKIP("needs the virtual microphone (TONEWISE_VIRTUAL_MIC)");

    // Every pitch class in two octaves: E2 to D♯3 and E3 to D♯4.
    VirtualGuitarist guitarist(micFolder, E2eMaterial::fromEnvironment(), QDir::currentPath() + u"/e2e-game"_s);
    QList<int> midiNotes;
    for (int midi = 40; midi < 64; ++midi)
        midiNotes.append(midi);
    const auto rendered = guitarist.render(midiNotes, 1.2);
    QVERIFY2(rendered, qPrintable(u"FluidSynth could not render with "_s + guitarist.material().describe()));
    std::map<QString, std::vector<std::vector<float>>> sounds;
    for (qsizetype i = 0; i < midiNotes.size(); ++i)
        sounds[pitchClasses[midiNotes[i] % 12]].push_back((*rendered)[std::size_t(i)]);

    MainViewModel& vm = m_app.graph().viewModel();
    GameSettings& settings = m_app.graph().settings();
    settings.setNotesToBePlayed(20);
    settings.setNoteDropFrequency(1.5); // the fastest speed
    QQuickWindow* window = m_app.window();
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QTRY_VERIFY_WITH_TIMEOUT(vm.hasMicrophoneAccess(), 5000);
    saveScreenshot(window, u"game-start"_s);

    Player player(vm, guitarist, std::move(sounds));
    auto* start = window->findChild<QQuickItem*>(u"startButton"_s);
    QVERIFY(start);
    QTest::mouseClick(window, Qt::LeftButton, {}, start->mapToScene(start->boundingRect().center()).toPoint());
    QTRY_COMPARE(vm.phase(), MainViewModel::Phase::Countdown);
    saveScreenshot(window, u"game-countdown"_s);
    QTRY_COMPARE_WITH_TIMEOUT(vm.phase(), MainViewModel::Phase::Playing, 5000);
    QTest::qWait(5200);
    saveScreenshot(window, u"game-playing"_s);

    QTRY_COMPARE_WITH_TIMEOUT(vm.phase(), MainViewModel::Phase::Results, 90'000);
    QTest::qWait(1500); // the stars
    saveScreenshot(window, u"game-results"_s);
    auto* results = window->findChild<QQuickItem*>(u"results"_s);
    QVERIFY(results && results->isVisible());

    const qint64 scored = vm.gameResults()->score;
    const qint64 total = vm.gameResults()->totalNotes;
    const QList<double> latencies = player.latencies();
    std::printf("e2e game: scored %lld of %lld; onset to hit median %.0f ms, p90 %.0f ms\n", qlonglong(scored),
                qlonglong(total), percentile(latencies, 0.5), percentile(latencies, 0.9));
    std::fflush(stdout);
    QCOMPARE(total, 20);
    QVERIFY2(scored == total, qPrintable(u"%1 of %2 with %3"_s.arg(scored).arg(total).arg(guitarist.material().describe())));

    vm.closeResults();
    QCOMPARE(vm.phase(), MainViewModel::Phase::Start);
}

int main(int argc, char** argv)
{
    PrivateHome home;
    QuillmarkApp app(argc, argv);
    TestE2eGame test(app);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_e2e_game.moc"
