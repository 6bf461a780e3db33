/*
 * Starts the app once, checks that its window and microphone come up, then has each open string of
 * a guitar played to it during a game. The two tests share one app and run in the order they are
 * declared, so startup is checked before any game begins. Each rendered note goes through the
 * virtual microphone, the view model signals the names it reads, and the most frequent name must
 * be that of the string.
 */
#include "E2eApp.h"
#include "GameSettings.h"
#include "MainViewModel.h"
#include "QuillmarkApp.h"
#include "VirtualGuitarist.h"

#include <QDir>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QRegularExpression>
#include <QTest>

#include <map>

using namespace Qt::StringLiterals;

// The real application, its graph, screens and audio engine, listening to
// the virtual microphone while a guitarist plays.
class TestE2eListening : public QObject {
    Q_OBJECT

public:
    explicit TestE2eListening(QuillmarkApp& app)
        : m_app(app) {}

private slots:
    // Runs before each test, because Qt Test drops the patterns given to failOnWarning when a test
    // function ends.
    void init() { QTest::failOnWarning(QRegularExpression(u"qml|QML"_s)); }
    void startsWithTheMicrophone();
    void namesEachOpenString();

private:
    QuillmarkApp& m_app;
};

void TestE2eListening::startsWithTheMicrophone()
{
    QQuickWindow* window = m_app.window();
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // Drawn as a player sees it, through OpenGL rather than the software renderer.
    QCOMPARE(window->rendererInterface()->graphicsApi(), QSGRendererInterface::OpenGL);
    MainViewModel& vm = m_app.graph().viewModel();
    QTRY_VERIFY_WITH_TIMEOUT(vm.hasMicrophoneAccess(), 5000);
    QVERIFY(!vm.showMicAccessAlert());
    QVERIFY(!vm.showAudioEngineAlert());
    saveScreenshot(window, u"listening-start"_s);
}

void TestE2eListening::namesEachOpenString()
{
    const QString micFolder = qEnvironmentVariable("TONEWISE_VIRTUAL_MIC");
    if (micFolder.isEmpty())
        QSKIP("needs the virtual microphone (TONEWISE_VIRTUAL_MIC)");
    // Notes 40 and 64 both expect E: the names carry no octave.
    const QList<std::pair<int, QString>> openStrings{
        {40, u"E"_s}, {45, u"A"_s}, {50, u"D"_s}, {55, u"G"_s}, {59, u"B"_s}, {64, u"E"_s},
    };
    QList<int> midiNotes;
    for (const auto& [midiNote, name] : openStrings)
        midiNotes.append(midiNote);

    VirtualGuitarist guitarist(micFolder, E2eMaterial::fromEnvironment(), QDir::currentPath() + u"/e2e-listening"_s);
    const auto rendered = guitarist.render(midiNotes, 1.5);
    QVERIFY2(rendered, qPrintable(u"FluidSynth could not render with "_s + guitarist.material().describe()));

    MainViewModel& vm = m_app.graph().viewModel();
    QTRY_VERIFY_WITH_TIMEOUT(vm.hasMicrophoneAccess(), 5000);
    m_app.graph().settings().setHasSeenOnboarding(true);
    vm.startGame(); // readings reach the game from here on
    QCOMPARE(vm.phase(), MainViewModel::Phase::Countdown);

    QStringList heard;
    const auto connection = connect(&vm, &MainViewModel::playedNoteChanged, this,
                                    [&] { heard.append(vm.playedNote()); });
    for (qsizetype i = 0; i < openStrings.size(); ++i) {
        heard.clear();
        guitarist.play((*rendered)[std::size_t(i)]);
        guitarist.rest(0.4);
        QVERIFY(guitarist.waitUntilPlayed(10'000));
        std::map<QString, int> counts;
        for (const QString& name : std::as_const(heard))
            ++counts[name];
        // The most frequent name wins, so a stray reading does not decide: A, E, A gives A by two
        // to one. On a tie max_element keeps the first entry, here the name that sorts first. When
        // nothing was heard it returns end, and the empty name matches no string, so the check
        // fails.
        const auto most = std::max_element(counts.begin(), counts.end(),
                                           [](const auto& a, const auto& b) { return a.second < b.second; });
        const QString named = most == counts.end() ? QString() : most->first;
        QVERIFY2(named == openStrings[i].second,
                 qPrintable(u"MIDI note %1 (%2) heard as %3"_s.arg(openStrings[i].first)
                                .arg(guitarist.material().describe(), heard.join(u' '))));
        saveScreenshot(m_app.window(), u"listening-string-%1"_s.arg(i + 1));
    }
    disconnect(connection);
    vm.quitGame();
}

int main(int argc, char** argv)
{
    PrivateHome home;
    QuillmarkApp app(argc, argv);
    TestE2eListening test(app);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_e2e_listening.moc"
