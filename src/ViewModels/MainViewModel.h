#pragma once

#include "Achievement.h"
#include "CrashReportConsent.h"
#include "GameSettings.h"
#include "GameResults.h"
#include "NoteListModel.h"
#include "NoteWithGuitarString.h"
#include "PitchTapData.h"
#include "ScenePhase.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QVariant>

#include <memory>
#include <optional>

class AudioEngine;
class Clock;
class CrashReporter;
class DailyReminder;
class GameRewards;
class IdleTimer;
class QTimer;
class RandomSource;
class StoreReview;

// Runs one game at a time: spawns the falling notes, scores pitch readings
// against them, collects the notes whose fall has ended and ends the game with
// its results. Lives on the main thread; both timers and the delivery of
// readings run there.
class MainViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(GameSettings* gameSettings READ gameSettingsObject CONSTANT)
    // The falling notes as rows that live as long as their note (see NoteListModel).
    Q_PROPERTY(NoteListModel* notes READ notesModel CONSTANT)
    Q_PROPERTY(QVariantList completedNotes READ completedNotesVariant NOTIFY completedNotesChanged)
    Q_PROPERTY(bool showMicAccessAlert READ showMicAccessAlert WRITE setShowMicAccessAlert NOTIFY showMicAccessAlertChanged)
    Q_PROPERTY(bool hasMicrophoneAccess READ hasMicrophoneAccess NOTIFY hasMicrophoneAccessChanged)
    Q_PROPERTY(bool showSplash READ showSplash NOTIFY showSplashChanged)
    Q_PROPERTY(PitchTapData pitchTapData READ pitchTapData NOTIFY pitchTapDataChanged)
    Q_PROPERTY(QString playedNote READ playedNote NOTIFY playedNoteChanged)
    Q_PROPERTY(QString playedNoteColor READ playedNoteColor NOTIFY playedNoteColorChanged)
    Q_PROPERTY(bool shouldShowResultsScreen READ shouldShowResultsScreen WRITE setShouldShowResultsScreen NOTIFY shouldShowResultsScreenChanged)
    Q_PROPERTY(GameResults gameResults READ gameResultsOrEmpty NOTIFY gameResultsChanged)
    Q_PROPERTY(bool hasGameResults READ hasGameResults NOTIFY gameResultsChanged)
    Q_PROPERTY(bool isCountdownActive READ isCountdownActive WRITE setIsCountdownActive NOTIFY isCountdownActiveChanged)
    Q_PROPERTY(bool isSilent READ isSilent NOTIFY isSilentChanged)
    Q_PROPERTY(double playedNoteOpacity READ playedNoteOpacity WRITE setPlayedNoteOpacity NOTIFY playedNoteOpacityChanged)
    Q_PROPERTY(QList<Achievement> unlockedAchievements READ unlockedAchievements NOTIFY unlockedAchievementsChanged)
    Q_PROPERTY(bool showDailyReminderAlert READ showDailyReminderAlert WRITE setShowDailyReminderAlert NOTIFY showDailyReminderAlertChanged)
    Q_PROPERTY(bool showAudioEngineAlert READ showAudioEngineAlert WRITE setShowAudioEngineAlert NOTIFY showAudioEngineAlertChanged)
    Q_PROPERTY(QString audioEngineAlertTitle READ audioEngineAlertTitle CONSTANT)
    Q_PROPERTY(QString audioEngineAlertMessage READ audioEngineAlertMessage NOTIFY showAudioEngineAlertChanged)
    Q_PROPERTY(QStringList audioEngineAlertActions READ audioEngineAlertActions CONSTANT)
    Q_PROPERTY(bool showMicrophoneLostAlert READ showMicrophoneLostAlert WRITE setShowMicrophoneLostAlert NOTIFY showMicrophoneLostAlertChanged)
    Q_PROPERTY(QString microphoneLostAlertTitle READ microphoneLostAlertTitle CONSTANT)
    Q_PROPERTY(QString microphoneLostAlertMessage READ microphoneLostAlertMessage CONSTANT)
    // The pause menu is showing; written by the root screen when it pauses.
    Q_PROPERTY(bool isGamePaused READ isGamePaused WRITE setIsGamePaused NOTIFY isGamePausedChanged)
    // Which screen the flags above select, as one value.
    Q_PROPERTY(Phase phase READ phase NOTIFY phaseChanged)

public:
    // In the order the overlays cover each other: the countdown lies over the
    // results card, which lies over the pause menu.
    enum class Phase { Start, Countdown, Playing, Paused, Results };
    Q_ENUM(Phase)

    struct Services {
        GameSettings& settings;
        Clock& clock;
        RandomSource& random;
        AudioEngine& audio;
        GameRewards& rewards;
        DailyReminder& reminder;
        CrashReporter& crashReporter;
        IdleTimer& idleTimer;
        // None: the review request does nothing.
        StoreReview* storeReview = nullptr;
    };

    explicit MainViewModel(const Services& services, QObject* parent = nullptr);
    ~MainViewModel() override;

    // Game flow, called by the screens.
    Q_INVOKABLE void startGame();
    Q_INVOKABLE void startNoteTimer();
    Q_INVOKABLE void startGameLoop();
    Q_INVOKABLE void pauseGame();
    Q_INVOKABLE void quitGame();
    // The countdown overlay has gone: the notes start falling, unless the game
    // was paused meanwhile (it then starts when the player resumes).
    Q_INVOKABLE void countdownEnded();
    // The pause menu's resume: both timers again, and the menu goes.
    Q_INVOKABLE void resumeGame();
    // A tap on the playing area: pauses a running game, resumes a paused one.
    Q_INVOKABLE void togglePause();
    // The pause menu's quit: back to the start screen; the game is not counted.
    Q_INVOKABLE void quitFromPause();
    // The results card's "Close": back to the start screen, the finished game
    // counted, and the reminder question asked 0.1 s later if it never was.
    Q_INVOKABLE void closeResults();
    // Counts the finished game; every third one asks for a review, once in
    // the application's life.
    void requestReviewIfDue();
    void requestStoreReview();
    // The window went out of sight: a game in progress pauses and shows the
    // pause menu on return. Coming back resumes nothing.
    void scenePhaseChanged(ScenePhase phase);

    // Audio side.
    Q_INVOKABLE void requestMicrophoneAccess();
    void startAudioEngine();
    // From now until quitGame, every reading reaches handlePitchReading on the
    // main thread, starting with the current one.
    void observePitchReadings();
    // Stops and starts the engine 0.2 s from now, after the audio route changed.
    Q_INVOKABLE void restartAudioEngine();
    // Reports a failed start when the player allows crash reports, then raises
    // the failure alert.
    void reportAudioEngineError(const QString& errorDescription);
    // The alert's "Send Crash Report": reports now if the player had refused.
    Q_INVOKABLE void sendCrashReport();

    // One step each of the game, public so that tests can drive them.
    void spawnNote();
    void collectCompletedNotes();
    void markReadyNotes();
    void handlePitchReading(float amplitude, float frequency);
    void endGame();
    GameResults buildGameResults(const QList<NoteWithGuitarString>& completed) const;
    GuitarString randomAllowedString();
    bool isNoteAllowed(const NoteWithGuitarString& candidate) const;

    GameSettings& gameSettings() const { return m_settings; }
    GameSettings* gameSettingsObject() const { return &m_settings; }
    const QList<NoteWithGuitarString>& notes() const { return m_notes.notes(); }
    NoteListModel* notesModel() { return &m_notes; }
    const QList<NoteWithGuitarString>& completedNotes() const { return m_completedNotes; }
    QVariantList completedNotesVariant() const;
    bool showMicAccessAlert() const { return m_showMicAccessAlert; }
    void setShowMicAccessAlert(bool value);
    bool hasMicrophoneAccess() const { return m_hasMicrophoneAccess; }
    void setHasMicrophoneAccess(bool value);
    bool showSplash() const { return m_showSplash; }
    PitchTapData pitchTapData() const { return m_pitchTapData; }
    void setPitchTapData(PitchTapData value);
    QString playedNote() const { return m_playedNote; }
    QString playedNoteColor() const { return m_playedNoteColor; }
    bool shouldShowResultsScreen() const { return m_shouldShowResultsScreen; }
    void setShouldShowResultsScreen(bool value);
    const std::optional<GameResults>& gameResults() const { return m_gameResults; }
    GameResults gameResultsOrEmpty() const { return m_gameResults.value_or(GameResults()); }
    bool hasGameResults() const { return m_gameResults.has_value(); }
    bool isCountdownActive() const { return m_isCountdownActive; }
    void setIsCountdownActive(bool value);
    bool isSilent() const { return m_isSilent; }
    double playedNoteOpacity() const { return m_playedNoteOpacity; }
    void setPlayedNoteOpacity(double value);
    const QList<Achievement>& unlockedAchievements() const { return m_unlockedAchievements; }
    bool showDailyReminderAlert() const { return m_showDailyReminderAlert; }
    void setShowDailyReminderAlert(bool value);
    qint64 generatedNotes() const { return m_generatedNotes; }
    bool showAudioEngineAlert() const { return m_showAudioEngineAlert; }
    void setShowAudioEngineAlert(bool value);
    QString audioEngineAlertTitle() const;
    QString audioEngineAlertMessage() const;
    QStringList audioEngineAlertActions() const;
    bool showMicrophoneLostAlert() const { return m_showMicrophoneLostAlert; }
    void setShowMicrophoneLostAlert(bool value);
    QString microphoneLostAlertTitle() const;
    QString microphoneLostAlertMessage() const;
    bool isGamePaused() const { return m_isGamePaused; }
    void setIsGamePaused(bool value);
    Phase phase() const { return m_phase; }

signals:
    void notesChanged();
    void completedNotesChanged();
    void showMicAccessAlertChanged();
    void hasMicrophoneAccessChanged();
    void showSplashChanged();
    void pitchTapDataChanged();
    void playedNoteChanged();
    void playedNoteColorChanged();
    void shouldShowResultsScreenChanged();
    void gameResultsChanged();
    void isCountdownActiveChanged();
    void isSilentChanged();
    void playedNoteOpacityChanged();
    void unlockedAchievementsChanged();
    void showDailyReminderAlertChanged();
    void showAudioEngineAlertChanged();
    void showMicrophoneLostAlertChanged();
    void isGamePausedChanged();
    void phaseChanged();

private:
    struct ReadingSubscription {
        QMetaObject::Connection connection;
        std::shared_ptr<bool> isActive;
    };

    template <typename T>
    void publish(T& member, const T& value, void (MainViewModel::*changed)())
    {
        member = value;
        emit(this->*changed)();
    }

    void gameTick();
    void startRepeatingTimer(QPointer<QTimer>& slot, double intervalSeconds, void (MainViewModel::*onTimeout)());
    void updatePhase();
    void cancelTimers();
    void cancelReadingSubscriptions();
    void deliverReading(PitchTapData reading, const std::shared_ptr<bool>& isActive);
    double ageInSeconds(const MusicalNote& note) const;
    double hitWindowStart() const;

    GameSettings& m_settings;
    Clock& m_clock;
    RandomSource& m_random;
    AudioEngine& m_audio;
    GameRewards& m_rewards;
    DailyReminder& m_reminder;
    StoreReview& m_storeReview;
    CrashReportConsent m_consent;

    NoteListModel m_notes;
    QList<NoteWithGuitarString> m_completedNotes;
    bool m_showMicAccessAlert = false;
    bool m_hasMicrophoneAccess = false;
    bool m_showSplash = true;
    PitchTapData m_pitchTapData;
    QString m_playedNote;
    QString m_playedNoteColor;
    bool m_shouldShowResultsScreen = false;
    std::optional<GameResults> m_gameResults;
    bool m_isCountdownActive = false;
    bool m_isSilent = false;
    double m_playedNoteOpacity = 1.0;
    QList<Achievement> m_unlockedAchievements;
    bool m_showDailyReminderAlert = false;
    QList<ReadingSubscription> m_cancellables;
    // The spawn timer and the game tick; starting either again replaces it.
    QPointer<QTimer> m_spawnTimer;
    QPointer<QTimer> m_gameTick;
    qint64 m_generatedNotes = 0;
    bool m_showAudioEngineAlert = false;
    QString m_audioEngineError;
    bool m_showMicrophoneLostAlert = false;
    bool m_isGamePaused = false;
    Phase m_phase = Phase::Start;
};
