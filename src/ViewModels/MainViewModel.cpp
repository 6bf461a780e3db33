/*
 * Drives a game from the start screen to its results with two timers and a stream of pitch
 * readings. startGame raises the countdown, and countdownEnded starts the spawn timer and the game
 * tick. The tick moves notes whose fall is over to the completed list and calls endGame once
 * enough are there. Readings from the audio engine are queued and mark a falling note of the same
 * name as played while its hit window is open. quitGame undoes all of this, so the next game
 * starts from empty lists. Screens follow flags, from which updatePhase derives a single phase.
 */
#include "MainViewModel.h"

#include "AudioEngine.h"
#include "Clock.h"
#include "DailyReminder.h"
#include "GameRewards.h"
#include "GameSettings.h"
#include "IdleTimer.h"
#include "NoteNames.h"
#include "Palette.h"
#include "RandomSource.h"
#include "StoreReview.h"

#include <QDebug>
#include <QTimer>

#include <cstdio>

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

constexpr double gameTickSeconds = 0.1;
// Length of the last part of a fall in which a note can be hit. With a fall time of 4 s the window
// opens at an age of 2.5 s.
constexpr double hitWindowSeconds = 1.5;

// An avoid-list that leaves nothing to draw would make the draw loop forever;
// such a list cannot come from the settings screen, so it is read as empty.
bool avoidsEveryString(const QList<GuitarString>& avoided)
{
    return std::all_of(allGuitarStrings.cbegin(), allGuitarStrings.cend(),
                       [&avoided](GuitarString s) { return avoided.contains(s); });
}

// A pitch counts as avoided when either of its spellings is listed, the same test isNoteAllowed
// applies. The two must agree: if this missed a list that rejects every pitch, spawnNote would
// never leave its loop.
bool avoidsEveryNoteName(const QStringList& avoided)
{
    for (size_t i = 0; i < chromaticSharpNames().size(); ++i) {
        if (!avoided.contains(chromaticSharpNames()[i]) && !avoided.contains(chromaticFlatNames()[i]))
            return false;
    }
    return true;
}

// The static object lives until the program exits, so the reference kept in m_storeReview stays
// valid and callers need no null check.
StoreReview& noStoreReview()
{
    static NoStoreReview none;
    return none;
}

QVariantList toVariantList(const auto& list)
{
    QVariantList variants;
    variants.reserve(list.size());
    for (const auto& element : list)
        variants.append(QVariant::fromValue(element));
    return variants;
}

} // namespace

MainViewModel::MainViewModel(const Services& services, QObject* parent)
    : QObject(parent)
    , m_settings(services.settings)
    , m_clock(services.clock)
    , m_random(services.random)
    , m_audio(services.audio)
    , m_rewards(services.rewards)
    , m_reminder(services.reminder)
    , m_storeReview(services.storeReview ? *services.storeReview : noStoreReview())
    , m_consent(services.settings, services.crashReporter)
    , m_notes(services.clock)
    , m_playedNoteColor(QString::fromUtf16(Palette::silver))
{
    services.idleTimer.setIdleTimerDisabled(true); // nothing turns it back on
    qInfo("Logging is OFF");
    // A failure is only logged; construction goes on, and a later start of the engine reports its
    // own error.
    if (const auto error = m_audio.setSessionCategory()) {
        const QString line = u"Could not set session category: "_s + *error;
        std::printf("%s\n", qPrintable(line));
        std::fflush(stdout);
        qInfo().noquote() << line;
    }
    connect(&m_audio, &AudioEngine::readingAvailable, this,
            [this](float amplitude, float frequency) { setPitchTapData({amplitude, frequency}); });
    connect(&m_audio, &AudioEngine::routeChanged, this, &MainViewModel::restartAudioEngine);
    connect(&m_audio, &AudioEngine::microphoneLost, this, [this] { setShowMicrophoneLostAlert(true); });
    // These are the signals of the flags updatePhase reads. A flag added there needs its signal
    // here too, or the phase goes stale when it changes.
    for (const auto changed : {&MainViewModel::showSplashChanged, &MainViewModel::isCountdownActiveChanged,
                               &MainViewModel::shouldShowResultsScreenChanged, &MainViewModel::gameResultsChanged,
                               &MainViewModel::isGamePausedChanged})
        connect(this, changed, this, &MainViewModel::updatePhase);
}

MainViewModel::~MainViewModel() = default;

// Expects the state quitGame leaves behind: no notes, no generated count and no subscription to
// readings. Without microphone access it raises the alert and stays on the start screen.
void MainViewModel::startGame()
{
    m_audio.stop();
    (void)m_audio.start(); // a failure here changes nothing; the first start reported it
    if (!m_hasMicrophoneAccess) {
        setShowMicAccessAlert(true);
        return;
    }
    m_settings.setGameScore(0);
    observePitchReadings();
    // The countdown is raised while the splash still hides it. In the other order updatePhase
    // would run with both flags off and announce Playing for a moment before Countdown.
    setIsCountdownActive(true);
    publish(m_showSplash, false, &MainViewModel::showSplashChanged);
}

void MainViewModel::startNoteTimer()
{
    // A repeating timer first fires after a full interval, so the first note is spawned by hand to
    // appear at once.
    spawnNote();
    startRepeatingTimer(m_spawnTimer, GameSettings::usableNoteDropFrequency(m_settings.noteDropFrequency()),
                        &MainViewModel::spawnNote);
    m_spawnTimer->setObjectName(u"spawnTimer"_s);
}

void MainViewModel::startGameLoop()
{
    startRepeatingTimer(m_gameTick, gameTickSeconds, &MainViewModel::gameTick);
    m_gameTick->setObjectName(u"gameTick"_s);
}

void MainViewModel::countdownEnded()
{
    if (!m_isGamePaused) {
        startNoteTimer();
        startGameLoop();
    }
    setIsCountdownActive(false);
}

// Pausing removed the falling notes, so play goes on with a freshly spawned one, while completed
// notes and score are kept.
void MainViewModel::resumeGame()
{
    startNoteTimer();
    startGameLoop();
    setIsGamePaused(false);
}

void MainViewModel::togglePause()
{
    if (m_isGamePaused) {
        resumeGame();
        return;
    }
    pauseGame();
    setIsGamePaused(true);
}

void MainViewModel::quitFromPause()
{
    // The splash goes up before the pause flag is cleared, so the phase moves straight from Paused
    // to Start without passing through Playing.
    quitGame();
    setIsGamePaused(false);
}

void MainViewModel::closeResults()
{
    setShouldShowResultsScreen(false);
    quitGame();
    setIsGamePaused(false);
    requestReviewIfDue();
    if (m_settings.hasShownNotificationPrompt())
        return;
    // Being a child of the view model, the timer goes with it if the application closes within the
    // 0.1 s.
    auto* delay = new QTimer(this);
    delay->setObjectName(u"reminderPrompt"_s);
    delay->setSingleShot(true);
    delay->setInterval(100);
    connect(delay, &QTimer::timeout, this, [this, delay] {
        delay->deleteLater();
        setShowDailyReminderAlert(true);
    });
    delay->start();
}

void MainViewModel::requestReviewIfDue()
{
    const qint64 count = m_settings.gameCount();
    // The count stops at the largest value instead of overflowing, which is undefined for signed
    // integers.
    m_settings.setGameCount(count < std::numeric_limits<qint64>::max() ? count + 1 : count);
    if (m_settings.gameCount() % 3 != 0 || m_settings.hasRequestedReview())
        return;
    requestStoreReview();
}

void MainViewModel::requestStoreReview()
{
    // Without a window the request is not recorded as made, so it is tried again at a later
    // multiple of three: missed at game 3, it comes up again at game 6.
    if (!m_storeReview.hasActiveWindow()) {
        std::puts("No active window scene found");
        std::fflush(stdout);
        return;
    }
    m_storeReview.requestReview();
    m_settings.setHasRequestedReview(true);
}

void MainViewModel::scenePhaseChanged(ScenePhase phase)
{
    if (phase != ScenePhase::background || m_showSplash)
        return;
    // During the countdown no timer runs yet; the pause flag set next is what keeps countdownEnded
    // from starting them behind the pause menu.
    pauseGame();
    setIsGamePaused(true);
}

void MainViewModel::startRepeatingTimer(QPointer<QTimer>& slot, double intervalSeconds,
                                        void (MainViewModel::*onTimeout)())
{
    // A second start replaces the running timer rather than adding another.
    if (slot) {
        slot->stop();
        slot->deleteLater();
    }
    auto* timer = new QTimer(this);
    // Qt's default coarse timers may be off by about 5 percent, which would show in the rhythm of
    // the notes.
    timer->setTimerType(Qt::PreciseTimer);
    // QTimer takes whole milliseconds as an int: 0.1 s becomes 100. The lower bound matters
    // because an interval of 0 would fire on every turn of the event loop, and the upper one keeps
    // the cast in range.
    timer->setInterval(static_cast<int>(std::clamp(std::round(intervalSeconds * 1000.0), 1.0, double(INT_MAX))));
    connect(timer, &QTimer::timeout, this, onTimeout);
    timer->start();
    slot = timer;
}

// Finished notes are collected first, so they are no longer in the list when ready notes are
// marked, and the count compared below includes those that landed in this very tick. endGame
// cancels this timer, so a game ends once.
void MainViewModel::gameTick()
{
    collectCompletedNotes();
    markReadyNotes();
    if (m_completedNotes.size() >= GameSettings::usableNotesToBePlayed(m_settings.notesToBePlayed()))
        endGame();
}

void MainViewModel::cancelTimers()
{
    for (QTimer* timer : {m_spawnTimer.data(), m_gameTick.data()}) {
        if (!timer)
            continue;
        timer->stop();
        timer->deleteLater(); // the game tick may be the one emitting right now
    }
    // The deletion above happens only back in the event loop, and a QPointer clears itself only
    // then. Emptying the slots now keeps a following start from touching a timer on its way out.
    m_spawnTimer = nullptr;
    m_gameTick = nullptr;
}

void MainViewModel::pauseGame()
{
    cancelTimers();
    // Keeps the generated count equal to completed plus falling notes. With 10 generated and 3
    // still falling it drops to 7, so three more can spawn after the pause; otherwise spawnNote
    // would stop early and the completed list would never reach the game's length.
    m_generatedNotes -= m_notes.count();
    m_notes.clear();
    emit notesChanged();
}

// Resets the game but leaves the pause and results flags alone; quitFromPause and closeResults
// clear those themselves. The last results also stay stored until the next endGame replaces them.
void MainViewModel::quitGame()
{
    cancelTimers();
    m_notes.clear();
    emit notesChanged();
    publish(m_completedNotes, {}, &MainViewModel::completedNotesChanged);
    m_generatedNotes = 0;
    publish(m_showSplash, true, &MainViewModel::showSplashChanged);
    // Readings are cut off before the engine stops, so none still queued can change the note
    // display or score after the game is over.
    cancelReadingSubscriptions();
    m_audio.stop();
    publish(m_unlockedAchievements, {}, &MainViewModel::unlockedAchievementsChanged);
}

void MainViewModel::requestMicrophoneAccess()
{
    if (!m_audio.isInputAvailable()) {
        setShowMicAccessAlert(true);
        setHasMicrophoneAccess(false);
        return;
    }
    setShowMicAccessAlert(false);
    // Access is announced before the engine starts and stays granted if that start fails; the
    // failure has its own alert.
    setHasMicrophoneAccess(true);
    startAudioEngine();
}

void MainViewModel::startAudioEngine()
{
    if (const auto error = m_audio.start())
        reportAudioEngineError(*error);
}

void MainViewModel::restartAudioEngine()
{
    auto* delay = new QTimer(this);
    delay->setObjectName(u"audioRestart"_s);
    delay->setSingleShot(true);
    delay->setInterval(200);
    connect(delay, &QTimer::timeout, this, [this, delay] {
        delay->deleteLater();
        m_audio.stop();
        (void)m_audio.start(); // a failed restart stays silent until the next start
    });
    delay->start();
}

// The report is handed over at once, but the alert waits for the event loop, so it appears only
// after the code that hit the error has returned.
void MainViewModel::reportAudioEngineError(const QString& errorDescription)
{
    m_consent.reportAudioEngineError(errorDescription);
    QMetaObject::invokeMethod(
        this,
        [this, errorDescription] {
            // Must be set before the alert is raised: the message property has no signal of its
            // own and is read again when showAudioEngineAlertChanged fires.
            m_audioEngineError = errorDescription;
            setShowAudioEngineAlert(true);
        },
        Qt::QueuedConnection);
}

void MainViewModel::sendCrashReport()
{
    setShowAudioEngineAlert(false);
    m_consent.sendCrashReport(m_audioEngineError);
}

// Each call adds a subscription, so calling it twice without quitGame between would handle every
// reading twice. The flag is shared by the connection, the calls already queued and
// m_cancellables, so one write there silences them all.
void MainViewModel::observePitchReadings()
{
    auto isActive = std::make_shared<bool>(true);
    const auto connection = connect(this, &MainViewModel::pitchTapDataChanged, this,
                                    [this, isActive] { deliverReading(m_pitchTapData, isActive); });
    m_cancellables.append({connection, isActive});
    deliverReading(m_pitchTapData, isActive);
}

// The reading is taken by value, so the queued call handles the one it was sent for even if a
// newer one has since replaced m_pitchTapData.
void MainViewModel::deliverReading(PitchTapData reading, const std::shared_ptr<bool>& isActive)
{
    // Queued, so a reading is handled after the assignment that produced it has
    // returned; the flag drops readings still queued when the subscription ends.
    QMetaObject::invokeMethod(
        this,
        [this, reading, isActive] {
            if (*isActive)
                handlePitchReading(reading.amplitude, reading.frequency);
        },
        Qt::QueuedConnection);
}

void MainViewModel::cancelReadingSubscriptions()
{
    for (const ReadingSubscription& subscription : std::as_const(m_cancellables)) {
        *subscription.isActive = false;
        disconnect(subscription.connection);
    }
    m_cancellables.clear();
}

void MainViewModel::spawnNote()
{
    // Falling notes count towards the limit as well, so no more are spawned than the game needs.
    // The timer may keep firing after that without effect until endGame cancels it.
    if (m_generatedNotes >= GameSettings::usableNotesToBePlayed(m_settings.notesToBePlayed()))
        return;
    // A float holds every integer up to 2^24 exactly, so no draw is rounded on conversion. The
    // draws map evenly onto 100 to 1000: r = 8388608, half the steps, gives 100 + 450 = 550.
    constexpr std::int64_t steps = std::int64_t{1} << 24;
    // Draws pitch and string afresh until the name is allowed. The range spans more than three
    // octaves, so every note name can come up, and a list that forbids them all is ignored by
    // isNoteAllowed; the loop therefore has something to find.
    for (;;) {
        const std::int64_t r = m_random.uniform(0, steps);
        const float frequency = r == steps ? 1000.0f : 100.0f + 900.0f * static_cast<float>(r) * 0x1p-24f;
        const GuitarString string = randomAllowedString();
        NoteWithGuitarString candidate(MusicalNote(frequency, m_clock.now(), m_settings.isEbTuning()), string);
        if (isNoteAllowed(candidate)) {
            m_notes.append(candidate);
            ++m_generatedNotes;
            emit notesChanged();
            return;
        }
    }
}

GuitarString MainViewModel::randomAllowedString()
{
    const QList<GuitarString>& avoided = m_settings.guitarStringsToAvoid();
    const bool ignoreAvoided = avoidsEveryString(avoided);
    for (;;) {
        // Both bounds can be drawn, hence the size less one: the last index must be reachable but
        // not passed.
        const auto index = static_cast<size_t>(m_random.uniform(0, allGuitarStrings.size() - 1));
        const GuitarString string = allGuitarStrings[index];
        if (ignoreAvoided || !avoided.contains(string))
            return string;
    }
}

bool MainViewModel::isNoteAllowed(const NoteWithGuitarString& candidate) const
{
    const QStringList& avoided = m_settings.notesToAvoid();
    if (avoidsEveryNoteName(avoided))
        return true;
    return !avoided.contains(candidate.note.noteNameSharp) && !avoided.contains(candidate.note.noteNameFlat);
}

double MainViewModel::ageInSeconds(const MusicalNote& note) const
{
    return static_cast<double>(note.timeSpawned.msecsTo(m_clock.now())) / 1000.0;
}

// Shared by markReadyNotes and handlePitchReading, so the look of a note and its scoring use the
// same limit. A fall time under 1.5 s gives a negative start, which leaves the note open to hits
// from the moment it spawns.
double MainViewModel::hitWindowStart() const
{
    return m_settings.noteDropAnimationTime() - hitWindowSeconds;
}

// Played notes are not taken out early; hits and misses alike stay until their fall ends and carry
// their wasPlayed mark along. The completed list therefore holds everything buildGameResults
// needs.
void MainViewModel::collectCompletedNotes()
{
    const double fallTime = m_settings.noteDropAnimationTime();
    const QList<NoteWithGuitarString> completed
        = m_notes.takeIf([&](const NoteWithGuitarString& note) { return ageInSeconds(note.note) >= fallTime; });
    if (completed.isEmpty())
        return;
    m_completedNotes.append(completed);
    emit completedNotesChanged();
    emit notesChanged();
}

// Readiness is brought up to date once per tick, so it can lag by about 0.1 s. Scoring does not
// depend on it, since handlePitchReading works out the age itself.
void MainViewModel::markReadyNotes()
{
    bool markedAny = false;
    for (qsizetype row = 0; row < m_notes.count(); ++row) {
        const MusicalNote& note = m_notes.at(row).note;
        if (!note.isReady && ageInSeconds(note) >= hitWindowStart()) {
            m_notes.setReady(row);
            markedAny = true;
        }
    }
    if (markedAny)
        emit notesChanged();
}

void MainViewModel::handlePitchReading(float amplitude, float frequency)
{
    // Written so that an amplitude that is not a number counts as silence.
    if (!(amplitude >= m_settings.amplitudeThreshold())) {
        publish(m_playedNoteColor, QString::fromUtf16(Palette::silver), &MainViewModel::playedNoteColorChanged);
        setPlayedNoteOpacity(0.0);
        publish(m_isSilent, true, &MainViewModel::isSilentChanged);
        return;
    }
    // Loud enough but without a usable pitch: the last note shown and the silence flag stay as
    // they are.
    if (!std::isfinite(frequency) || frequency <= 0.0f)
        return;

    const MusicalNote heard(frequency, m_clock.now(), m_settings.isEbTuning());
    publish(m_playedNote, m_settings.willShowFlats() ? heard.noteNameFlat : heard.noteNameSharp,
            &MainViewModel::playedNoteChanged);
    publish(m_playedNoteColor, heard.noteColor(), &MainViewModel::playedNoteColorChanged);
    publish(m_isSilent, false, &MainViewModel::isSilentChanged);

    // Notes are appended as they spawn, so the oldest match is found first. One reading scores at
    // most one note; if two of the same name are open, the second needs another reading.
    for (qsizetype row = 0; row < m_notes.count(); ++row) {
        const MusicalNote& falling = m_notes.at(row).note;
        // Sharp names are compared even when the player sees flats, so the display setting cannot
        // affect a hit. The guitar string is not checked.
        if (falling.noteNameSharp != heard.noteNameSharp || falling.wasPlayed
            || ageInSeconds(falling) < hitWindowStart())
            continue;
        m_notes.setPlayed(row);
        emit notesChanged();
        // This running score is separate from the final one, which buildGameResults counts from
        // the completed notes.
        m_settings.setGameScore(m_settings.gameScore() + 1);
        return;
    }
}

void MainViewModel::endGame()
{
    cancelTimers();
    m_rewards.updateStreak();
    const GameResults results = buildGameResults(m_completedNotes);
    // The results are stored before the flag that shows them. In the other order the phase could
    // turn to Results with the previous game's figures still in place.
    publish(m_gameResults, std::optional<GameResults>(results), &MainViewModel::gameResultsChanged);
    const QList<Achievement> unlocked = m_rewards.checkAchievements(results.score, results.totalNotes);
    if (!unlocked.isEmpty())
        publish(m_unlockedAchievements, m_unlockedAchievements + unlocked, &MainViewModel::unlockedAchievementsChanged);
    setShouldShowResultsScreen(true);
    m_reminder.cancelTodaysReminder();
}

GameResults MainViewModel::buildGameResults(const QList<NoteWithGuitarString>& completed) const
{
    GameResults results;
    results.totalNotes = completed.size();
    qint64 missed = 0;
    for (const NoteWithGuitarString& note : completed) {
        if (note.note.wasPlayed)
            continue;
        // Misses are counted apart from the sets, which merge repeats: missing the same name twice
        // on one string adds one entry but two misses. With 10 completed notes and 3 misses the
        // score is 7.
        ++missed;
        const QString& name = m_settings.willShowFlats() ? note.note.noteNameFlat : note.note.noteNameSharp;
        results.missedNotesByString[rawValue(note.guitarString)].insert(name);
    }
    results.score = results.totalNotes - missed;
    return results;
}

QVariantList MainViewModel::completedNotesVariant() const
{
    return toVariantList(m_completedNotes);
}

void MainViewModel::setShowMicAccessAlert(bool value)
{
    publish(m_showMicAccessAlert, value, &MainViewModel::showMicAccessAlertChanged);
}

void MainViewModel::setHasMicrophoneAccess(bool value)
{
    publish(m_hasMicrophoneAccess, value, &MainViewModel::hasMicrophoneAccessChanged);
}

// publish signals even when the value is unchanged, so a held note that yields identical readings
// still reaches the game each time.
void MainViewModel::setPitchTapData(PitchTapData value)
{
    publish(m_pitchTapData, value, &MainViewModel::pitchTapDataChanged);
}

void MainViewModel::setShouldShowResultsScreen(bool value)
{
    publish(m_shouldShowResultsScreen, value, &MainViewModel::shouldShowResultsScreenChanged);
}

void MainViewModel::setIsCountdownActive(bool value)
{
    publish(m_isCountdownActive, value, &MainViewModel::isCountdownActiveChanged);
}

void MainViewModel::setPlayedNoteOpacity(double value)
{
    publish(m_playedNoteOpacity, value, &MainViewModel::playedNoteOpacityChanged);
}

void MainViewModel::setShowDailyReminderAlert(bool value)
{
    publish(m_showDailyReminderAlert, value, &MainViewModel::showDailyReminderAlertChanged);
}

void MainViewModel::setShowAudioEngineAlert(bool value)
{
    publish(m_showAudioEngineAlert, value, &MainViewModel::showAudioEngineAlertChanged);
}

QString MainViewModel::audioEngineAlertTitle() const
{
    return u"Error"_s;
}

QString MainViewModel::audioEngineAlertMessage() const
{
    return u"Failed to start the audio engine, which is required for the app to function. "_s + m_audioEngineError
        + u". Would you like to send a crash report to help us improve the app?"_s;
}

QStringList MainViewModel::audioEngineAlertActions() const
{
    return {u"Send Crash Report"_s, u"Dismiss"_s};
}

void MainViewModel::setShowMicrophoneLostAlert(bool value)
{
    publish(m_showMicrophoneLostAlert, value, &MainViewModel::showMicrophoneLostAlertChanged);
}

QString MainViewModel::microphoneLostAlertTitle() const
{
    return u"Microphone Lost"_s;
}

QString MainViewModel::microphoneLostAlertMessage() const
{
    return u"Tonewise can no longer hear the microphone: the sound system stopped. Quit Tonewise and start it again to bring the microphone back."_s;
}

void MainViewModel::setIsGamePaused(bool value)
{
    publish(m_isGamePaused, value, &MainViewModel::isGamePausedChanged);
}

// The first flag that applies wins. A pause during the countdown therefore still reads as
// Countdown and becomes Paused once the countdown flag drops. Results need both the flag and
// stored results.
void MainViewModel::updatePhase()
{
    Phase phase = Phase::Playing;
    if (m_showSplash)
        phase = Phase::Start;
    else if (m_isCountdownActive)
        phase = Phase::Countdown;
    else if (m_shouldShowResultsScreen && m_gameResults)
        phase = Phase::Results;
    else if (m_isGamePaused)
        phase = Phase::Paused;
    // The flags signal on every assignment, even of the same value; this check keeps phaseChanged
    // to real changes.
    if (phase == m_phase)
        return;
    m_phase = phase;
    emit phaseChanged();
}
