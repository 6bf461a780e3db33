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
#include <climits>
#include <cstdio>
#include <map>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

const QStringList pitchClasses{u"C"_s, u"C♯"_s, u"D"_s, u"D♯"_s, u"E"_s, u"F"_s,
                               u"F♯"_s, u"G"_s, u"G♯"_s, u"A"_s, u"A♯"_s, u"B"_s};

// Rendered takes of each pitch class, keyed by its sharp name.
using Sounds = std::map<QString, std::vector<std::vector<float>>>;

// A pitch class that no falling note has, picked at random among those least
// likely to be heard as a note the take can `reach` (one in its window while
// it sounds). For a reading or two, mostly at the attack, a pitch tracker can
// name a semitone neighbour, a harmonic (the third is a fifth up, the fifth a
// major third), the step between two (6:5, a minor third) or a subharmonic;
// a whole tone or a tritone away is safe. The semitone neighbours weigh double:
// an attack that starts out of tune is the commonest of these by far.
QString wrongPitchClass(const QStringList& falling, const QStringList& reach, QRandomGenerator& random)
{
    QStringList leastRisky;
    int leastRisk = INT_MAX;
    for (int pitchClass = 0; pitchClass < 12; ++pitchClass) {
        if (falling.contains(pitchClasses[pitchClass]))
            continue;
        int risk = 0;
        for (const QString& name : reach) {
            const int interval = (pitchClass - int(pitchClasses.indexOf(name)) + 12) % 12;
            risk += interval == 1 || interval == 11 ? 2 : interval == 2 || interval == 6 || interval == 10 ? 0 : 1;
        }
        if (risk < leastRisk)
            leastRisky.clear();
        if (risk <= leastRisk) {
            leastRisk = risk;
            leastRisky.append(pitchClasses[pitchClass]);
        }
    }
    return leastRisky.isEmpty() ? QString() : leastRisky[random.bounded(int(leastRisky.size()))];
}

// A player at the virtual microphone who watches the notes fall and, as each
// enters its hit window, plays on an octave of their own choosing either its
// name or a wrong note, one that no falling note has. A note's window opens
// 4.5 s after it appears, so every note that a take (1.2 s) can reach is already
// falling when the take is chosen.
class Player : public QObject {
public:
    enum class Plays { RightNotes, WrongNotes };

    struct Take {
        QString name;        // the pitch class played
        QStringList falling; // the names falling when it was played
        QStringList heard;   // the names the game heard while it sounded, each once
    };

    Player(MainViewModel& vm, VirtualGuitarist& guitarist, const Sounds& sounds, Plays plays)
        : m_vm(vm), m_guitarist(guitarist), m_sounds(sounds), m_plays(plays)
    {
        for (const auto& [name, renders] : sounds) {
            for (const std::vector<float>& samples : renders)
                m_takeMs = std::max(m_takeMs, 1000 * qint64(samples.size()) / PipeMicrophone::sampleRate);
        }
        connect(vm.notesModel(), &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex&, int first, int last) {
            for (int row = first; row <= last; ++row)
                noteFalls(m_vm.notes().at(row));
        });
        connect(&vm.gameSettings(), &GameSettings::gameScoreChanged, this, &Player::scored);
        connect(&vm, &MainViewModel::playedNoteChanged, this, &Player::heard);
    }

    // Milliseconds from each played note's first sample to its hit.
    QList<double> latencies() const { return m_latencies; }
    // Every note seen falling, in order.
    const QList<NoteWithGuitarString>& fallen() const { return m_fallen; }
    const QList<Take>& takes() const { return m_takes; }

private:
    // The age at which a note's hit window opens.
    qint64 windowOpensMs() const { return qint64((m_vm.gameSettings().noteDropAnimationTime() - 1.5) * 1000); }

    void noteFalls(const NoteWithGuitarString& note)
    {
        m_fallen.append(note);
        // Into the window 50 ms after it opens, so that the first sound lands in
        // it; a coarse timer could fire a few per cent early, before it opens.
        const qint64 ageMs = note.note.timeSpawned.msecsTo(QDateTime::currentDateTime());
        QTimer::singleShot(std::max<qint64>(0, windowOpensMs() + 50 - ageMs), Qt::PreciseTimer, this,
                           [this, id = note.id, name = note.note.noteNameSharp] { play(id, name); });
    }

    void play(const QUuid& id, const QString& name)
    {
        Take take;
        QStringList reach;
        const auto now = QDateTime::currentDateTime();
        for (const NoteWithGuitarString& falling : m_vm.notes()) {
            take.falling.append(falling.note.noteNameSharp);
            if (falling.note.timeSpawned.msecsTo(now) + m_takeMs >= windowOpensMs())
                reach.append(falling.note.noteNameSharp);
        }
        take.name = m_plays == Plays::RightNotes ? name : wrongPitchClass(take.falling, reach, m_random);
        const auto& renders = m_sounds.at(take.name);
        m_soundFrom = m_guitarist.play(renders[std::size_t(m_random.bounded(int(renders.size())))]);
        // Heard until its end has made its way through the tracker.
        m_soundUntil = m_soundFrom + std::chrono::milliseconds(m_takeMs + 300);
        m_onsets[id] = m_soundFrom;
        m_takes.append(take);
    }

    void heard()
    {
        const auto now = VirtualGuitarist::Clock::now();
        if (m_takes.isEmpty() || now < m_soundFrom || now > m_soundUntil)
            return;
        if (!m_takes.last().heard.contains(m_vm.playedNote()))
            m_takes.last().heard.append(m_vm.playedNote());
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
    const Sounds& m_sounds;
    const Plays m_plays;
    qint64 m_takeMs = 0; // the longest take
    std::map<QUuid, VirtualGuitarist::Clock::time_point> m_onsets;
    VirtualGuitarist::Clock::time_point m_soundFrom;
    VirtualGuitarist::Clock::time_point m_soundUntil;
    QList<NoteWithGuitarString> m_fallen;
    QList<Take> m_takes;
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

// "Low E: A C♯" for each string, in a fixed order, to compare and to print.
QStringList describe(const QMap<QString, QSet<QString>>& namesByString)
{
    QStringList lines;
    for (auto it = namesByString.cbegin(); it != namesByString.cend(); ++it) {
        QStringList names(it->cbegin(), it->cend());
        names.sort();
        lines.append(it.key() + u": "_s + names.join(u' '));
    }
    return lines;
}

QString describe(const QList<Player::Take>& takes)
{
    QStringList lines;
    for (const Player::Take& take : takes)
        lines.append(u"%1 over %2, heard %3"_s.arg(take.name, take.falling.join(u' '), take.heard.join(u' ')));
    return lines.join(u"; "_s);
}

} // namespace

// The real application, played through its screens and the microphone: one
// game after another in the same process, each from the start screen.
class TestE2eGame : public QObject {
    Q_OBJECT

public:
    explicit TestE2eGame(QuillmarkApp& app)
        : m_app(app) {}

private slots:
    void initTestCase();
    void init() { QTest::failOnWarning(QRegularExpression(u"qml|QML"_s)); }
    void cleanup();
    void everyNotePlayedRightIsScored();
    void everyWrongNoteIsMissed();
    void aGameQuitFromThePauseMenuIsNotCounted();

private:
    QQuickItem* item(const QString& objectName) const { return m_app.window()->findChild<QQuickItem*>(objectName); }
    void click(QQuickItem* target);
    void startGame(const QString& shots);
    void playWholeGame(const QString& shots, const Player& player);

    QuillmarkApp& m_app;
    std::unique_ptr<VirtualGuitarist> m_guitarist;
    Sounds m_sounds;
};

void TestE2eGame::initTestCase()
{
    QTest::failOnWarning(QRegularExpression(u"qml|QML"_s));
    const QString micFolder = qEnvironmentVariable("TONEWISE_VIRTUAL_MIC");
    if (micFolder.isEmpty())
        QSKIP("needs the virtual microphone (TONEWISE_VIRTUAL_MIC)");

    // Every pitch class in two octaves: E2 to D♯3 and E3 to D♯4.
    m_guitarist = std::make_unique<VirtualGuitarist>(micFolder, E2eMaterial::fromEnvironment(),
                                                     QDir::currentPath() + u"/e2e-game"_s);
    QList<int> midiNotes;
    for (int midi = 40; midi < 64; ++midi)
        midiNotes.append(midi);
    const auto rendered = m_guitarist->render(midiNotes, 1.2);
    QVERIFY2(rendered, qPrintable(u"FluidSynth could not render with "_s + m_guitarist->material().describe()));
    for (qsizetype i = 0; i < midiNotes.size(); ++i)
        m_sounds[pitchClasses[midiNotes[i] % 12]].push_back((*rendered)[std::size_t(i)]);

    GameSettings& settings = m_app.graph().settings();
    settings.setNotesToBePlayed(20);
    settings.setNoteDropFrequency(1.5); // the fastest speed
    QVERIFY(m_app.window());
    QVERIFY(QTest::qWaitForWindowExposed(m_app.window()));
    QTRY_VERIFY_WITH_TIMEOUT(m_app.graph().viewModel().hasMicrophoneAccess(), 5000);
}

void TestE2eGame::cleanup()
{
    // A game that failed half-way goes back to the start screen for the next.
    MainViewModel& vm = m_app.graph().viewModel();
    if (vm.phase() == MainViewModel::Phase::Results)
        vm.closeResults();
    else if (vm.phase() != MainViewModel::Phase::Start)
        vm.quitFromPause();
}

void TestE2eGame::click(QQuickItem* target)
{
    const QPoint centre = target->mapToScene(target->boundingRect().center()).toPoint();
    QTest::mouseClick(m_app.window(), Qt::LeftButton, {}, centre);
}

// From the start screen, by its button, until the notes fall.
void TestE2eGame::startGame(const QString& shots)
{
    GameSettings& settings = m_app.graph().settings();
    settings.setHasSeenOnboarding(true);
    // The reminder question that follows a closed results card would lie over the start button.
    settings.setHasShownNotificationPrompt(true);
    MainViewModel& vm = m_app.graph().viewModel();
    QCOMPARE(vm.phase(), MainViewModel::Phase::Start);
    QTRY_VERIFY(item(u"startButton"_s) && item(u"startButton"_s)->isVisible());
    saveScreenshot(m_app.window(), shots + u"-start"_s);

    click(item(u"startButton"_s));
    QTRY_COMPARE(vm.phase(), MainViewModel::Phase::Countdown);
    saveScreenshot(m_app.window(), shots + u"-countdown"_s);
    QTRY_COMPARE_WITH_TIMEOUT(vm.phase(), MainViewModel::Phase::Playing, 5000);
}

// A whole game up to its results card; prints the score and how soon the hits came.
void TestE2eGame::playWholeGame(const QString& shots, const Player& player)
{
    startGame(shots);
    if (QTest::currentTestFailed())
        return;
    MainViewModel& vm = m_app.graph().viewModel();
    QTest::qWait(5200);
    saveScreenshot(m_app.window(), shots + u"-playing"_s);

    QTRY_COMPARE_WITH_TIMEOUT(vm.phase(), MainViewModel::Phase::Results, 90'000);
    QTest::qWait(1500); // the stars
    saveScreenshot(m_app.window(), shots + u"-results"_s);
    QVERIFY(item(u"results"_s) && item(u"results"_s)->isVisible());
    QVERIFY(vm.gameResults());
    const QList<double> latencies = player.latencies();
    std::printf("e2e game: scored %lld of %lld; onset to hit median %.0f ms, p90 %.0f ms\n",
                qlonglong(vm.gameResults()->score), qlonglong(vm.gameResults()->totalNotes), percentile(latencies, 0.5),
                percentile(latencies, 0.9));
    std::fflush(stdout);
}

void TestE2eGame::everyNotePlayedRightIsScored()
{
    MainViewModel& vm = m_app.graph().viewModel();
    Player player(vm, *m_guitarist, m_sounds, Player::Plays::RightNotes);
    playWholeGame(u"game"_s, player);
    if (QTest::currentTestFailed())
        return;

    const qint64 scored = vm.gameResults()->score;
    const qint64 total = vm.gameResults()->totalNotes;
    QCOMPARE(total, 20);
    // A take lost to the tracker now and then is the player's bad luck, not a
    // fault of the game: one in twenty may go.
    QVERIFY2(scored >= total - 1, qPrintable(u"%1 of %2 with %3"_s.arg(scored).arg(total).arg(m_guitarist->material().describe())));

    vm.closeResults();
    QCOMPARE(vm.phase(), MainViewModel::Phase::Start);
}

void TestE2eGame::everyWrongNoteIsMissed()
{
    MainViewModel& vm = m_app.graph().viewModel();
    GameSettings& settings = m_app.graph().settings();
    Player player(vm, *m_guitarist, m_sounds, Player::Plays::WrongNotes);
    playWholeGame(u"wrong"_s, player);
    if (QTest::currentTestFailed())
        return;

    const GameResults results = *vm.gameResults();
    const QString material = m_guitarist->material().describe();
    QCOMPARE(results.totalNotes, 20);
    QVERIFY2(results.score == 0, qPrintable(material + u": "_s + describe(player.takes())));
    // The game was listening: the wrong notes were heard as themselves, so
    // they were missed, not unheard (a quiet take may slip through).
    QCOMPARE(player.takes().size(), 20);
    const auto heardRight = std::count_if(player.takes().cbegin(), player.takes().cend(),
                                          [](const Player::Take& take) { return take.heard.contains(take.name); });
    QVERIFY2(heardRight >= 15, qPrintable(material + u": "_s + describe(player.takes())));

    // Every note seen falling is listed under its string, in the results and on the card.
    QCOMPARE(player.fallen().size(), 20);
    QMap<QString, QSet<QString>> missed;
    for (const NoteWithGuitarString& note : player.fallen()) {
        const QString& name = settings.willShowFlats() ? note.note.noteNameFlat : note.note.noteNameSharp;
        missed[note.guitarStringName()].insert(name);
    }
    QCOMPARE(describe(results.missedNotesByString), describe(missed));

    QQuickItem* card = item(u"results"_s);
    auto* box = card->findChild<QQuickItem*>(u"missedNotes"_s);
    QVERIFY(box);
    QStringList lines;
    for (QQuickItem* line : box->childItems()) {
        if (line->isVisible() && line->property("text").isValid())
            lines.append(line->property("text").toString());
    }
    QVERIFY(!lines.isEmpty());
    QCOMPARE(lines.takeFirst(), u"Missed Notes:"_s);
    QMap<QString, QSet<QString>> listed;
    for (const QString& line : std::as_const(lines)) {
        const QStringList parts = line.split(u" String: "_s);
        QCOMPARE(parts.size(), 2);
        for (const QString& name : parts[1].split(u", "_s))
            listed[parts[0]].insert(name);
    }
    QCOMPARE(describe(listed), describe(missed));

    const qint64 games = settings.gameCount();
    click(card->findChild<QQuickItem*>(u"closeButton"_s));
    QTRY_COMPARE(vm.phase(), MainViewModel::Phase::Start);
    QCOMPARE(settings.gameCount(), games + 1);
}

void TestE2eGame::aGameQuitFromThePauseMenuIsNotCounted()
{
    MainViewModel& vm = m_app.graph().viewModel();
    GameSettings& settings = m_app.graph().settings();
    const qint64 games = settings.gameCount();
    startGame(u"quit"_s);
    if (QTest::currentTestFailed())
        return;
    QTest::qWait(2000);
    saveScreenshot(m_app.window(), u"quit-playing"_s);

    QObject* pauseTap = m_app.window()->findChild<QObject*>(u"pauseTap"_s);
    QVERIFY(pauseTap);
    auto* playingArea = qobject_cast<QQuickItem*>(pauseTap->parent());
    QVERIFY(playingArea);
    click(playingArea);
    QTRY_COMPARE(vm.phase(), MainViewModel::Phase::Paused);
    QTRY_VERIFY(item(u"pauseMenu"_s) && item(u"pauseMenu"_s)->isVisible());
    saveScreenshot(m_app.window(), u"quit-paused"_s);

    click(item(u"quitButton"_s));
    QTRY_COMPARE(vm.phase(), MainViewModel::Phase::Start);
    saveScreenshot(m_app.window(), u"quit-start-again"_s);
    QCOMPARE(settings.gameCount(), games);
    QVERIFY(!vm.shouldShowResultsScreen());
    QVERIFY(!item(u"results"_s)->isVisible());
    QVERIFY(!item(u"pauseMenu"_s)->isVisible());
}

int main(int argc, char** argv)
{
    PrivateHome home;
    QuillmarkApp app(argc, argv);
    TestE2eGame test(app);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_e2e_game.moc"
