#pragma once

#include "Achievement.h"
#include "GuitarString.h"

#include <QDateTime>
#include <QObject>
#include <QStringList>
#include <QVariantList>

#include <optional>

class KeyValueStore;

// The player's choices, progress counters and one-time flags. Read once from
// the store when created; every assignment of a stored property writes it
// through at once (also when the value is unchanged) and notifies observers.
// Lives on the main thread.
class GameSettings : public QObject {
    Q_OBJECT
    Q_PROPERTY(double noteDropAnimationTime READ noteDropAnimationTime CONSTANT)
    Q_PROPERTY(double gameScore READ gameScoreNumber WRITE setGameScoreNumber NOTIFY gameScoreChanged)
    Q_PROPERTY(QVariantList achievements READ achievementsVariant NOTIFY achievementsChanged)
    Q_PROPERTY(bool notificationsEnabled READ notificationsEnabled WRITE setNotificationsEnabled NOTIFY notificationsEnabledChanged)
    Q_PROPERTY(bool hasShownNotificationPrompt READ hasShownNotificationPrompt WRITE setHasShownNotificationPrompt NOTIFY hasShownNotificationPromptChanged)
    Q_PROPERTY(double currentStreak READ currentStreakNumber WRITE setCurrentStreakNumber NOTIFY currentStreakChanged)
    Q_PROPERTY(QDateTime lastPlayedDate READ lastPlayedDateOrInvalid NOTIFY lastPlayedDateChanged)
    Q_PROPERTY(bool isEbTuning READ isEbTuning WRITE setIsEbTuning NOTIFY isEbTuningChanged)
    Q_PROPERTY(bool isCrashlyticsEnabled READ isCrashlyticsEnabled WRITE setIsCrashlyticsEnabled NOTIFY isCrashlyticsEnabledChanged)
    Q_PROPERTY(bool isCrashlyticsDisabled READ isCrashlyticsDisabled WRITE setIsCrashlyticsDisabled NOTIFY isCrashlyticsDisabledChanged)
    Q_PROPERTY(bool hasSeenOnboarding READ hasSeenOnboarding WRITE setHasSeenOnboarding NOTIFY hasSeenOnboardingChanged)
    Q_PROPERTY(double gameCount READ gameCountNumber WRITE setGameCountNumber NOTIFY gameCountChanged)
    Q_PROPERTY(bool hasRequestedReview READ hasRequestedReview WRITE setHasRequestedReview NOTIFY hasRequestedReviewChanged)
    Q_PROPERTY(double noteDropFrequency READ noteDropFrequency WRITE setNoteDropFrequency NOTIFY noteDropFrequencyChanged)
    Q_PROPERTY(float amplitudeThreshold READ amplitudeThreshold WRITE setAmplitudeThreshold NOTIFY amplitudeThresholdChanged)
    Q_PROPERTY(bool willShowFlats READ willShowFlats WRITE setWillShowFlats NOTIFY willShowFlatsChanged)
    Q_PROPERTY(QStringList notesToAvoid READ notesToAvoid WRITE setNotesToAvoid NOTIFY notesToAvoidChanged)
    Q_PROPERTY(QStringList guitarStringsToAvoid READ guitarStringsToAvoidNames WRITE setGuitarStringsToAvoidNames NOTIFY guitarStringsToAvoidChanged)
    Q_PROPERTY(double notesToBePlayed READ notesToBePlayedNumber WRITE setNotesToBePlayedNumber NOTIFY notesToBePlayedChanged)
    // Empty unless the settings file was damaged and had to be repaired or
    // replaced at this start; then the words to show the player, once.
    Q_PROPERTY(QString settingsRecoveryMessage READ settingsRecoveryMessage NOTIFY settingsRecoveryMessageChanged)

public:
    static constexpr qint64 defaultNotesToBePlayed = 20;
    static constexpr double defaultNoteDropFrequency = 4.0;
    static constexpr float defaultAmplitudeThreshold = 0.09f;

    // The store key of the player's refusal of crash reports, which is also
    // read at launch before GameSettings exists.
    static const QString isCrashlyticsDisabledKey;

    explicit GameSettings(KeyValueStore& store, QObject* parent = nullptr);

    // The one instance the application uses, over the per-user store.
    static GameSettings& shared();

    // Values no game can run with (a length or a speed of zero or less, a
    // speed or threshold that is not a number) are used as the defaults.
    static qint64 usableNotesToBePlayed(qint64 stored);
    static double usableNoteDropFrequency(double stored);
    static float usableAmplitudeThreshold(float stored);
    // What a stored value loads as: one that no control can produce (a length
    // outside 20...100 notes, a speed outside 1.5...5 seconds, a threshold
    // outside the slider's 0.02...0.25 with half a step to spare, anything
    // that is not a number) reads as the default.
    static qint64 storedNotesToBePlayed(qint64 stored);
    static double storedNoteDropFrequency(double stored);
    static float storedAmplitudeThreshold(float stored);

    double noteDropAnimationTime() const { return m_noteDropAnimationTime; }

    // QML numbers are doubles and qmllint knows no 64-bit integer type, so
    // the counters reach QML as doubles: exact far beyond any count here.
    static qint64 countFromNumber(double value);
    double gameScoreNumber() const { return double(m_gameScore); }
    void setGameScoreNumber(double value) { setGameScore(countFromNumber(value)); }
    double currentStreakNumber() const { return double(m_currentStreak); }
    void setCurrentStreakNumber(double value) { setCurrentStreak(countFromNumber(value)); }
    double gameCountNumber() const { return double(m_gameCount); }
    void setGameCountNumber(double value) { setGameCount(countFromNumber(value)); }
    double notesToBePlayedNumber() const { return double(m_notesToBePlayed); }
    void setNotesToBePlayedNumber(double value) { setNotesToBePlayed(countFromNumber(value)); }

    qint64 gameScore() const { return m_gameScore; }
    void setGameScore(qint64 value);

    const QList<Achievement>& achievements() const { return m_achievements; }
    QVariantList achievementsVariant() const;
    void setAchievements(const QList<Achievement>& value);
    QList<Achievement> loadAchievements() const;
    void saveAchievements();
    Q_INVOKABLE bool unlockAchievement(const QString& id);
    // The entry of `achievements` with this id, if the catalogue has one.
    std::optional<Achievement> achievement(const QString& id) const;

    bool notificationsEnabled() const { return m_notificationsEnabled; }
    void setNotificationsEnabled(bool value);
    bool hasShownNotificationPrompt() const { return m_hasShownNotificationPrompt; }
    void setHasShownNotificationPrompt(bool value);
    qint64 currentStreak() const { return m_currentStreak; }
    void setCurrentStreak(qint64 value);
    const std::optional<QDateTime>& lastPlayedDate() const { return m_lastPlayedDate; }
    QDateTime lastPlayedDateOrInvalid() const { return m_lastPlayedDate.value_or(QDateTime()); }
    // Assigning none keeps the stored date: it returns at the next start.
    void setLastPlayedDate(const std::optional<QDateTime>& value);
    bool isEbTuning() const { return m_isEbTuning; }
    void setIsEbTuning(bool value);
    bool isCrashlyticsEnabled() const { return m_isCrashlyticsEnabled; }
    void setIsCrashlyticsEnabled(bool value);
    bool isCrashlyticsDisabled() const { return m_isCrashlyticsDisabled; }
    void setIsCrashlyticsDisabled(bool value);
    bool hasSeenOnboarding() const { return m_hasSeenOnboarding; }
    void setHasSeenOnboarding(bool value);
    qint64 gameCount() const { return m_gameCount; }
    void setGameCount(qint64 value);
    bool hasRequestedReview() const { return m_hasRequestedReview; }
    void setHasRequestedReview(bool value);
    double noteDropFrequency() const { return m_noteDropFrequency; }
    void setNoteDropFrequency(double value);
    float amplitudeThreshold() const { return m_amplitudeThreshold; }
    void setAmplitudeThreshold(float value);
    bool willShowFlats() const { return m_willShowFlats; }
    void setWillShowFlats(bool value);
    const QStringList& notesToAvoid() const { return m_notesToAvoid; }
    void setNotesToAvoid(const QStringList& value);
    const QList<GuitarString>& guitarStringsToAvoid() const { return m_guitarStringsToAvoid; }
    void setGuitarStringsToAvoid(const QList<GuitarString>& value);
    QStringList guitarStringsToAvoidNames() const;
    void setGuitarStringsToAvoidNames(const QStringList& rawValues);
    qint64 notesToBePlayed() const { return m_notesToBePlayed; }
    void setNotesToBePlayed(qint64 value);

    QString settingsRecoveryMessage() const { return m_settingsRecoveryMessage; }
    // The player has seen the message; it is not shown again.
    Q_INVOKABLE void dismissSettingsRecoveryMessage();

signals:
    void gameScoreChanged();
    void achievementsChanged();
    void notificationsEnabledChanged();
    void hasShownNotificationPromptChanged();
    void currentStreakChanged();
    void lastPlayedDateChanged();
    void isEbTuningChanged();
    void isCrashlyticsEnabledChanged();
    void isCrashlyticsDisabledChanged();
    void hasSeenOnboardingChanged();
    void gameCountChanged();
    void hasRequestedReviewChanged();
    void noteDropFrequencyChanged();
    void amplitudeThresholdChanged();
    void willShowFlatsChanged();
    void notesToAvoidChanged();
    void guitarStringsToAvoidChanged();
    void notesToBePlayedChanged();
    void settingsRecoveryMessageChanged();

private:
    void setStoredBool(bool& member, bool value, const QString& key, void (GameSettings::*changed)());
    void setStoredInt64(qint64& member, qint64 value, const QString& key, void (GameSettings::*changed)());

    KeyValueStore& m_store;

    double m_noteDropAnimationTime = 6.0;
    qint64 m_gameScore = 0;
    QList<Achievement> m_achievements;
    bool m_notificationsEnabled = false;
    bool m_hasShownNotificationPrompt = false;
    qint64 m_currentStreak = 0;
    std::optional<QDateTime> m_lastPlayedDate;
    bool m_isEbTuning = false;
    bool m_isCrashlyticsEnabled = false;
    bool m_isCrashlyticsDisabled = false;
    bool m_hasSeenOnboarding = false;
    qint64 m_gameCount = 0;
    bool m_hasRequestedReview = false;
    double m_noteDropFrequency = defaultNoteDropFrequency;
    float m_amplitudeThreshold = defaultAmplitudeThreshold;
    bool m_willShowFlats = false;
    QStringList m_notesToAvoid;
    QList<GuitarString> m_guitarStringsToAvoid;
    qint64 m_notesToBePlayed = defaultNotesToBePlayed;
    QString m_settingsRecoveryMessage;
};
