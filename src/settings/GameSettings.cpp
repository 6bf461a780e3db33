/*
 * Loads the settings from the key-value store into members once, at construction, and answers
 * reads from memory after that. Setters change the member first, then the store where the value is
 * kept there, and emit last, so a slot that reads the property sees the new value. Loading
 * replaces unusable numbers and lists with defaults, whereas setters take what they are given. For
 * achievements only the unlocked ids are stored, and the list is rebuilt from the catalogue.
 */
#include "GameSettings.h"

#include "KeyValueStore.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

namespace Key {
// These names are the link to what is already saved: after renaming one, the value stored under
// the old name is no longer found.
const auto unlockedAchievements = u"unlockedAchievements"_s;
const auto notificationsEnabled = u"notificationsEnabled"_s;
const auto hasShownNotificationPrompt = u"hasShownNotificationPrompt"_s;
const auto currentStreak = u"currentStreak"_s;
const auto lastPlayedDate = u"lastPlayedDate"_s;
const auto isEbTuning = u"isEbTuning"_s;
const auto isCrashlyticsEnabled = u"isCrashlyticsEnabled"_s;
const auto hasSeenOnboarding = u"hasSeenOnboarding"_s;
const auto gameCount = u"gameCount"_s;
const auto hasRequestedReview = u"hasRequestedReview"_s;
const auto noteDropFrequency = u"noteDropFrequency"_s;
const auto amplitudeThreshold = u"amplitudeThreshold"_s;
const auto willShowFlats = u"willShowFlats"_s;
const auto notesToAvoid = u"notesToAvoid"_s;
const auto guitarStringsToAvoid = u"guitarStringsToAvoid"_s;
const auto notesToBePlayed = u"notesToBePlayed"_s;
} // namespace Key

// A JSON array of strings, or none when the data is anything else.
std::optional<QStringList> decodeStringArray(const std::optional<QByteArray>& data)
{
    if (!data)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(*data, &error);
    // fromJson also accepts an object at the top level, so a clean parse alone does not prove an
    // array.
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    QStringList strings;
    for (const QJsonValue& value : document.array()) {
        // One element of another type rejects the whole array: ["C",5] gives none, not ["C"].
        // Without this check toString() would turn the 5 into an empty string.
        if (!value.isString())
            return std::nullopt;
        strings.append(value.toString());
    }
    // An empty array ends here as an empty list, which is different from none.
    return strings;
}

QByteArray encodeStringArray(const QStringList& strings)
{
    return QJsonDocument(QJsonArray::fromStringList(strings)).toJson(QJsonDocument::Compact);
}

// One name that is not a string's raw value spoils the whole list.
QList<GuitarString> decodeGuitarStrings(const std::optional<QByteArray>& data)
{
    QList<GuitarString> strings;
    // Missing or malformed data counts as an empty list, so no string is avoided. value_or returns
    // its own list, which lives as long as the loop.
    for (const QString& raw : decodeStringArray(data).value_or(QStringList{})) {
        const auto string = guitarStringFromRawValue(raw);
        if (!string)
            return {};
        strings.append(*string);
    }
    return strings;
}

} // namespace

const QString GameSettings::isCrashlyticsDisabledKey = u"isCrashlyticsDisabled"_s;

// The store is held by reference and must outlive this object. Members are assigned directly, so
// loading emits no signals, and a number replaced by its default is not written back: the store
// keeps the old one until a setter runs.
GameSettings::GameSettings(KeyValueStore& store, QObject* parent)
    : QObject(parent)
    , m_store(store)
{
    m_hasShownNotificationPrompt = m_store.boolValue(Key::hasShownNotificationPrompt);
    m_notificationsEnabled = m_store.boolValue(Key::notificationsEnabled);
    m_currentStreak = m_store.int64Value(Key::currentStreak);
    m_lastPlayedDate = m_store.dateValue(Key::lastPlayedDate);
    m_isEbTuning = m_store.boolValue(Key::isEbTuning);
    m_isCrashlyticsDisabled = m_store.boolValue(isCrashlyticsDisabledKey);
    m_isCrashlyticsEnabled = m_store.boolValue(Key::isCrashlyticsEnabled);
    m_hasSeenOnboarding = m_store.boolValue(Key::hasSeenOnboarding);
    m_gameCount = m_store.int64Value(Key::gameCount);
    m_hasRequestedReview = m_store.boolValue(Key::hasRequestedReview);
    m_notesToBePlayed = storedNotesToBePlayed(m_store.int64Value(Key::notesToBePlayed));
    m_noteDropFrequency = storedNoteDropFrequency(m_store.doubleValue(Key::noteDropFrequency));
    m_amplitudeThreshold = storedAmplitudeThreshold(m_store.floatValue(Key::amplitudeThreshold));
    m_willShowFlats = m_store.boolValue(Key::willShowFlats);
    m_notesToAvoid = decodeStringArray(m_store.bytesValue(Key::notesToAvoid)).value_or(QStringList{});
    m_guitarStringsToAvoid = decodeGuitarStrings(m_store.bytesValue(Key::guitarStringsToAvoid));
    m_achievements = loadAchievements();
    // Unlike the numbers above, this list is written back at once, in the form
    // unlockedAchievementIds gives it.
    saveAchievements();
    m_settingsRecoveryMessage = m_store.recoveryNotice().value_or(QString());
}

qint64 GameSettings::countFromNumber(double value)
{
    // Whole numbers a double holds exactly; anything else rounds or reads 0.
    constexpr double limit = 9007199254740992.0; // 2^53
    // Must come before the clamp: NaN would pass through it, and an infinity would become a limit
    // instead of 0.
    if (!std::isfinite(value))
        return 0;
    // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3. The clamp turns 1e300 into 2^53
    // first, because llround has no defined result for values that do not fit.
    return qint64(std::llround(std::clamp(value, -limit, limit)));
}

GameSettings& GameSettings::shared()
{
    static GameSettings settings(KeyValueStore::shared());
    return settings;
}

qint64 GameSettings::usableNotesToBePlayed(qint64 stored)
{
    // Looser than storedNotesToBePlayed: a count of 5 passes here, while there it becomes the
    // default. Zero and negative counts are replaced in both.
    return stored > 0 ? stored : defaultNotesToBePlayed;
}

double GameSettings::usableNoteDropFrequency(double stored)
{
    // The finite check is needed for infinity, which is greater than 0; NaN already fails the
    // comparison.
    return std::isfinite(stored) && stored > 0.0 ? stored : defaultNoteDropFrequency;
}

float GameSettings::usableAmplitudeThreshold(float stored)
{
    // Only zero and non-finite values are replaced, so a negative threshold passes. NaN differs
    // from 0, so only the finite check stops it.
    return std::isfinite(stored) && stored != 0.0f ? stored : defaultAmplitudeThreshold;
}

qint64 GameSettings::storedNotesToBePlayed(qint64 stored)
{
    // Both ends belong to the range: 20 and 100 are kept, 19 and 101 become the default.
    return stored >= 20 && stored <= 100 ? stored : defaultNotesToBePlayed;
}

double GameSettings::storedNoteDropFrequency(double stored)
{
    // NaN needs no check of its own here, since it fails both comparisons and so gives the
    // default.
    return stored >= 1.5 && stored <= 5.0 ? stored : defaultNoteDropFrequency;
}

float GameSettings::storedAmplitudeThreshold(float stored)
{
    // The bounds are float literals so that a stored 0.015f or 0.255f equals its bound; compared
    // with a double, rounding could put it just outside.
    return stored >= 0.015f && stored <= 0.255f ? stored : defaultAmplitudeThreshold;
}

void GameSettings::dismissSettingsRecoveryMessage()
{
    // Clears this object's copy only; the store is not told.
    m_settingsRecoveryMessage.clear();
    emit settingsRecoveryMessageChanged();
}

// The member, key and signal must belong to the same property, as nothing here checks that they
// match. The signal is sent even when the value is unchanged, so a directly connected slot that
// sets the same property again would recurse without end.
void GameSettings::setStoredBool(bool& member, bool value, const QString& key, void (GameSettings::*changed)())
{
    member = value;
    m_store.setBool(key, value);
    emit(this->*changed)();
}

void GameSettings::setStoredInt64(qint64& member, qint64 value, const QString& key, void (GameSettings::*changed)())
{
    member = value;
    m_store.setInt64(key, value);
    emit(this->*changed)();
}

void GameSettings::setGameScore(qint64 value)
{
    // The score is held in memory only and is not written to the store.
    m_gameScore = value;
    emit gameScoreChanged();
}

QVariantList GameSettings::achievementsVariant() const
{
    QVariantList list;
    for (const Achievement& achievement : m_achievements)
        list.append(QVariant::fromValue(achievement));
    return list;
}

void GameSettings::setAchievements(const QList<Achievement>& value)
{
    // Replaces the list as a whole: an achievement left out of the new value also loses its stored
    // id.
    m_achievements = value;
    saveAchievements();
    emit achievementsChanged();
}

QList<Achievement> GameSettings::loadAchievements() const
{
    // With no stored list the catalogue is built from no unlocked ids.
    return achievementCatalogue(m_store.stringListValue(Key::unlockedAchievements).value_or(QStringList{}));
}

void GameSettings::saveAchievements()
{
    m_store.setStringList(Key::unlockedAchievements, unlockedAchievementIds(m_achievements));
}

std::optional<Achievement> GameSettings::achievement(const QString& id) const
{
    const auto found = std::find_if(m_achievements.cbegin(), m_achievements.cend(),
                                    [&id](const Achievement& a) { return a.id == id; });
    if (found == m_achievements.cend())
        return std::nullopt;
    // A copy: changing it does not touch the list, which is why unlockAchievement works through
    // setAchievements.
    return *found;
}

bool GameSettings::unlockAchievement(const QString& id)
{
    const auto current = achievement(id);
    // An unknown or already unlocked id ends here, with no write and no signal.
    if (!current || current->isUnlocked)
        return false;
    QList<Achievement> updated = m_achievements;
    // current was copied from this same list, so indexOf finds an equal entry and cannot return
    // -1. It has to be looked up before the flag changes, while the two are still equal.
    updated[updated.indexOf(*current)].isUnlocked = true;
    setAchievements(updated);
    return true;
}

void GameSettings::setNotificationsEnabled(bool value)
{
    setStoredBool(m_notificationsEnabled, value, Key::notificationsEnabled, &GameSettings::notificationsEnabledChanged);
}

void GameSettings::setHasShownNotificationPrompt(bool value)
{
    setStoredBool(m_hasShownNotificationPrompt, value, Key::hasShownNotificationPrompt,
                  &GameSettings::hasShownNotificationPromptChanged);
}

void GameSettings::setCurrentStreak(qint64 value)
{
    setStoredInt64(m_currentStreak, value, Key::currentStreak, &GameSettings::currentStreakChanged);
}

void GameSettings::setLastPlayedDate(const std::optional<QDateTime>& value)
{
    m_lastPlayedDate = value;
    if (value)
        m_store.setDate(Key::lastPlayedDate, *value);
    emit lastPlayedDateChanged();
}

void GameSettings::setIsEbTuning(bool value)
{
    setStoredBool(m_isEbTuning, value, Key::isEbTuning, &GameSettings::isEbTuningChanged);
}

void GameSettings::setIsCrashlyticsEnabled(bool value)
{
    setStoredBool(m_isCrashlyticsEnabled, value, Key::isCrashlyticsEnabled, &GameSettings::isCrashlyticsEnabledChanged);
}

void GameSettings::setIsCrashlyticsDisabled(bool value)
{
    // CrashReportConsent::applyAtLaunch reads this key straight from the store, so the value
    // written here decides whether collection is on at the next launch.
    setStoredBool(m_isCrashlyticsDisabled, value, isCrashlyticsDisabledKey,
                  &GameSettings::isCrashlyticsDisabledChanged);
}

void GameSettings::setHasSeenOnboarding(bool value)
{
    setStoredBool(m_hasSeenOnboarding, value, Key::hasSeenOnboarding, &GameSettings::hasSeenOnboardingChanged);
}

void GameSettings::setGameCount(qint64 value)
{
    setStoredInt64(m_gameCount, value, Key::gameCount, &GameSettings::gameCountChanged);
}

void GameSettings::setHasRequestedReview(bool value)
{
    setStoredBool(m_hasRequestedReview, value, Key::hasRequestedReview, &GameSettings::hasRequestedReviewChanged);
}

void GameSettings::setNoteDropFrequency(double value)
{
    // Not checked against the loading range: 6.0 is used until the next start, when
    // storedNoteDropFrequency turns it into the default. setAmplitudeThreshold and
    // setNotesToBePlayed work the same way with their own ranges.
    m_noteDropFrequency = value;
    m_store.setDouble(Key::noteDropFrequency, value);
    emit noteDropFrequencyChanged();
}

void GameSettings::setAmplitudeThreshold(float value)
{
    m_amplitudeThreshold = value;
    m_store.setFloat(Key::amplitudeThreshold, value);
    emit amplitudeThresholdChanged();
}

void GameSettings::setWillShowFlats(bool value)
{
    setStoredBool(m_willShowFlats, value, Key::willShowFlats, &GameSettings::willShowFlatsChanged);
}

void GameSettings::setNotesToAvoid(const QStringList& value)
{
    m_notesToAvoid = value;
    // Stored as a JSON array, the form decodeStringArray expects at the next start.
    m_store.setBytes(Key::notesToAvoid, encodeStringArray(value));
    emit notesToAvoidChanged();
}

void GameSettings::setGuitarStringsToAvoid(const QList<GuitarString>& value)
{
    m_guitarStringsToAvoid = value;
    // The names are built from the member, so it must be assigned before this line or the old list
    // would be stored.
    m_store.setBytes(Key::guitarStringsToAvoid, encodeStringArray(guitarStringsToAvoidNames()));
    emit guitarStringsToAvoidChanged();
}

QStringList GameSettings::guitarStringsToAvoidNames() const
{
    QStringList rawValues;
    for (GuitarString string : m_guitarStringsToAvoid)
        rawValues.append(rawValue(string));
    return rawValues;
}

void GameSettings::setGuitarStringsToAvoidNames(const QStringList& rawValues)
{
    QList<GuitarString> strings;
    for (const QString& raw : rawValues) {
        // Unknown names are skipped and the rest kept, whereas loading gives up the whole list for
        // one. Order and duplicates are preserved.
        if (const auto string = guitarStringFromRawValue(raw))
            strings.append(*string);
    }
    setGuitarStringsToAvoid(strings);
}

void GameSettings::setNotesToBePlayed(qint64 value)
{
    setStoredInt64(m_notesToBePlayed, value, Key::notesToBePlayed, &GameSettings::notesToBePlayedChanged);
}
