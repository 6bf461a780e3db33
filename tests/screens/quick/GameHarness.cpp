/*
 * Builds an application graph over fakes and drives its game by a fake clock, so QML tests can
 * play without waiting or a microphone. The constructor fixes the settings that shape a game, then
 * asks for microphone access. From there startPlaying and advance move the clock, and
 * hitOldestReadyNote feeds a matching pitch to the view-model.
 */
#include "GameHarness.h"

#include "GameSettings.h"
#include "KeyValueStore.h"

#include <QCoreApplication>
#include <QThreadPool>

GameHarness::GameHarness(QObject* parent)
    : QObject(parent)
    , m_graph(std::make_unique<AppGraph>(m_faked.replacements))
    , m_driver(std::make_unique<TimerDriver>(m_graph->viewModel(), m_faked.clock))
{
    GameSettings& settings = m_graph->settings();
    settings.setNotesToBePlayed(20);
    settings.setNoteDropFrequency(1.5);
    settings.setWillShowFlats(false);
    settings.setGuitarStringsToAvoid({});
    settings.setNotesToAvoid({});
    m_graph->viewModel().requestMicrophoneAccess();
}

GameHarness::~GameHarness()
{
    // The driver was built on the view-model, so it goes first, while the graph still exists.
    m_driver.reset();
    m_graph->viewModel().quitGame();
}

void GameHarness::setCanSendMail(bool value)
{
    m_canSendMail = value;
    *m_faked.canSendMail = value;
    // An answer asked for before the change lands now, not after the next one.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::sendPostedEvents();
}

QVariant GameHarness::storedSetting(const QString& name) const
{
    // A second store on the same file shows what was saved, not what the running settings hold in
    // memory.
    KeyValueStore store(m_graph->store().fileName());
    const GameSettings settings(store);
    return settings.property(name.toUtf8().constData());
}

void GameHarness::startPlaying(int ms)
{
    MainViewModel& vm = m_graph->viewModel();
    vm.startGame();
    m_driver->deliverQueuedCalls();
    vm.countdownEnded();
    m_driver->advance(ms);
}

void GameHarness::advance(int ms)
{
    m_driver->advance(ms);
}

bool GameHarness::hitOldestReadyNote()
{
    MainViewModel& vm = m_graph->viewModel();
    for (const NoteWithGuitarString& note : vm.notes()) {
        if (note.note.isReady && !note.note.wasPlayed) {
            vm.handlePitchReading(0.5f, note.note.frequency);
            return true;
        }
    }
    return false;
}

GameResults GameHarness::results(int score, int totalNotes) const
{
    GameResults results;
    results.score = score;
    results.totalNotes = totalNotes;
    // A perfect score leaves the map of missed notes empty.
    if (score < totalNotes)
        results.missedNotesByString[u"A"_qs] = {u"C♯"_qs};
    return results;
}
