/*
 * Checks that GameSettings reads its values from a KeyValueStore file, writes each stored setting
 * through to it, and falls back to usable defaults when the file holds nonsense. A test prepares a
 * file, either as raw INI text or through a first settings object, and then opens a store and a
 * GameSettings on it. The store is created first because the settings keep working through it.
 * Where a value must survive a restart, an inner scope ends the first pair of objects before a
 * second pair reads the file again.
 */
#include "GameSettings.h"
#include "KeyValueStore.h"
#include "TempSettingsFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// A folder for files that need not outlive the test, on a RAM-backed file
// system when there is one: each write the store makes is synced to disk,
// which on a busy disk costs far more than the load it follows.
QString scratchParentFolder()
{
    // An unset variable gives an empty string and is skipped. The user's own runtime folder is
    // tried before the shared one.
    for (const QString& candidate : {qEnvironmentVariable("XDG_RUNTIME_DIR"), u"/dev/shm"_s}) {
        if (candidate.isEmpty() || !QFileInfo(candidate).isWritable())
            continue;
        const QByteArray type = QStorageInfo(candidate).fileSystemType();
        // The path alone proves nothing, since either folder may lie on an ordinary disk. If
        // neither is in memory, the normal temporary folder works too, only more slowly.
        if (type == "tmpfs" || type == "ramfs")
            return candidate;
    }
    return QDir::tempPath();
}

// Returns false if the file cannot be opened or takes fewer bytes than given. The file is closed
// on return, so a store opened next sees the full contents.
bool writeFile(const QString& path, const QByteArray& contents)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(contents) == contents.size();
}

} // namespace

class TestGameSettings : public QObject {
    Q_OBJECT

private slots:
    void defaultsOnAnEmptyFile();
    void writesThroughToTheFile();
    void everyAssignmentNotifies();
    // Qt Test does not run a slot ending in _data as a test. It calls it to fill a table, then
    // runs the slot of the same name once for each row.
    void unusableNumbersReadAsDefaults_data();
    void unusableNumbersReadAsDefaults();
    void avoidListsFromStoredData_data();
    void avoidListsFromStoredData();
    void storedListForms();
    void assigningNoDateKeepsTheStoredOne();
    void achievementsStoredAsIdsInCatalogueOrder();
    void mutatedFilesLoad();
    void damagedFileIsToldOnce();
};

void TestGameSettings::defaultsOnAnEmptyFile()
{
    TempSettingsFile file;
    KeyValueStore store(file.path());
    const GameSettings settings(store);

    QCOMPARE(settings.noteDropAnimationTime(), 6.0);
    QCOMPARE(settings.gameScore(), qint64(0));
    QCOMPARE(settings.notificationsEnabled(), false);
    QCOMPARE(settings.hasShownNotificationPrompt(), false);
    QCOMPARE(settings.isEbTuning(), false);
    QCOMPARE(settings.isCrashlyticsEnabled(), false);
    QCOMPARE(settings.isCrashlyticsDisabled(), false);
    QCOMPARE(settings.hasSeenOnboarding(), false);
    QCOMPARE(settings.hasRequestedReview(), false);
    QCOMPARE(settings.willShowFlats(), false);
    QCOMPARE(settings.currentStreak(), qint64(0));
    QVERIFY(!settings.lastPlayedDate());
    QCOMPARE(settings.gameCount(), qint64(0));
    QCOMPARE(settings.notesToBePlayed(), qint64(20));
    QCOMPARE(settings.noteDropFrequency(), 4.0);
    QCOMPARE(settings.amplitudeThreshold(), 0.09f);
    QVERIFY(settings.notesToAvoid().isEmpty());
    QVERIFY(settings.guitarStringsToAvoid().isEmpty());
    QCOMPARE(settings.achievements().size(), 5);
    for (const Achievement& achievement : settings.achievements())
        QVERIFY(!achievement.isUnlocked);

    // Loading writes the achievements back, and nothing else.
    const KeyValueStore reread(file.path());
    // The key exists and holds an empty list, which is different from a missing key. The defaults
    // read above are not written, so notesToBePlayed stays absent.
    QCOMPARE(reread.stringListValue(u"unlockedAchievements"_s), std::optional(QStringList{}));
    QVERIFY(!reread.contains(u"notesToBePlayed"_s));
}

void TestGameSettings::writesThroughToTheFile()
{
    TempSettingsFile file;
    const QDateTime midnight(QDate(2026, 12, 13), QTime(0, 0));
    {
        KeyValueStore store(file.path());
        GameSettings settings(store);
        // Each value differs from its default, 50 notes against 20 for example, so a setting that
        // was lost on the way cannot pass by chance.
        settings.setNotificationsEnabled(true);
        settings.setHasShownNotificationPrompt(true);
        settings.setCurrentStreak(6);
        settings.setLastPlayedDate(midnight);
        settings.setIsEbTuning(true);
        settings.setIsCrashlyticsEnabled(true);
        settings.setIsCrashlyticsDisabled(true);
        settings.setHasSeenOnboarding(true);
        settings.setGameCount(9);
        settings.setHasRequestedReview(true);
        settings.setNoteDropFrequency(1.5);
        settings.setAmplitudeThreshold(0.17f);
        settings.setWillShowFlats(true);
        settings.setNotesToAvoid({u"C♯"_s, u"F"_s});
        settings.setGuitarStringsToAvoid({GuitarString::lowE, GuitarString::highE});
        settings.setNotesToBePlayed(50);
        settings.setGameScore(12); // not stored
    }
    // A new store on the same path, so the values below come from the file and not from the
    // objects that were just destroyed.
    KeyValueStore store(file.path());
    const GameSettings settings(store);
    QCOMPARE(settings.notificationsEnabled(), true);
    QCOMPARE(settings.hasShownNotificationPrompt(), true);
    QCOMPARE(settings.currentStreak(), qint64(6));
    QCOMPARE(settings.lastPlayedDate(), std::optional(midnight));
    QCOMPARE(settings.isEbTuning(), true);
    QCOMPARE(settings.isCrashlyticsEnabled(), true);
    QCOMPARE(settings.isCrashlyticsDisabled(), true);
    QCOMPARE(settings.hasSeenOnboarding(), true);
    QCOMPARE(settings.gameCount(), qint64(9));
    QCOMPARE(settings.hasRequestedReview(), true);
    QCOMPARE(settings.noteDropFrequency(), 1.5);
    QCOMPARE(settings.amplitudeThreshold(), 0.17f);
    QCOMPARE(settings.willShowFlats(), true);
    QCOMPARE(settings.notesToAvoid(), (QStringList{u"C♯"_s, u"F"_s}));
    QCOMPARE(settings.guitarStringsToAvoid(), (QList<GuitarString>{GuitarString::lowE, GuitarString::highE}));
    QCOMPARE(settings.notesToBePlayed(), qint64(50));
    // The 12 assigned above is gone, because the score lives only as long as its settings object.
    QCOMPARE(settings.gameScore(), qint64(0));
    // Start-up reads the consent straight from the store.
    QCOMPARE(store.boolValue(u"isCrashlyticsDisabled"_s), true);
}

void TestGameSettings::everyAssignmentNotifies()
{
    TempSettingsFile file;
    KeyValueStore store(file.path());
    GameSettings settings(store);
    QSignalSpy flats(&settings, &GameSettings::willShowFlatsChanged);
    QSignalSpy strings(&settings, &GameSettings::guitarStringsToAvoidChanged);
    // false is already the loaded value, yet both assignments must emit: the setters do not
    // compare with the old value. The same goes for the empty list of strings.
    settings.setWillShowFlats(false);
    settings.setWillShowFlats(false);
    settings.setGuitarStringsToAvoid({});
    QCOMPARE(flats.size(), 2);
    QCOMPARE(strings.size(), 1);
    // An equal value is still written.
    QVERIFY(KeyValueStore(file.path()).contains(u"willShowFlats"_s));
}

// Each row gives the file's text and the three values expected from it. A key left out of the text
// expects its default: 20 notes, a frequency of 4.0 or a threshold of 0.09.
void TestGameSettings::unusableNumbersReadAsDefaults_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<qint64>("notesToBePlayed");
    QTest::addColumn<double>("noteDropFrequency");
    QTest::addColumn<float>("amplitudeThreshold");

    QTest::newRow("chosen values") << "notesToBePlayed=100\nnoteDropFrequency=1.5\namplitudeThreshold=0.25"_ba
                                   << qint64(100) << 1.5 << 0.25f;
    QTest::newRow("zeros") << "notesToBePlayed=0\nnoteDropFrequency=0\namplitudeThreshold=0"_ba
                           << qint64(20) << 4.0 << 0.09f;
    QTest::newRow("negative") << "notesToBePlayed=-5\nnoteDropFrequency=-1\namplitudeThreshold=-0.5"_ba
                              << qint64(20) << 4.0 << 0.09f;
    QTest::newRow("the controls' ends") << "notesToBePlayed=20\nnoteDropFrequency=5\namplitudeThreshold=0.02"_ba
                                        << qint64(20) << 5.0 << 0.02f;
    // Accepted as they stand: a number inside the range is not moved to the nearest option the
    // controls offer.
    QTest::newRow("no option, but between the ends") << "notesToBePlayed=30\nnoteDropFrequency=2.5"_ba
                                                     << qint64(30) << 2.5 << 0.09f;
    // A note every event-loop turn; every sound heard as a note.
    QTest::newRow("finite but absurd") << "notesToBePlayed=1000000000\nnoteDropFrequency=1e-300\namplitudeThreshold=-1e30"_ba
                                       << qint64(20) << 4.0 << 0.09f;
    // A number outside the range gives the default and not the nearest limit: 101 notes become 20,
    // not 100, and a frequency of 1.4 becomes 4.0, not 1.5.
    QTest::newRow("just beyond the controls") << "notesToBePlayed=101\nnoteDropFrequency=1.4\namplitudeThreshold=0.3"_ba
                                              << qint64(20) << 4.0 << 0.09f;
    // "lots" fails to convert, but "nan" converts to a real NaN. Every comparison with NaN is
    // false, so a range check has to be written so that it rejects the value in that case.
    QTest::newRow("not numbers") << "notesToBePlayed=lots\nnoteDropFrequency=nan\namplitudeThreshold=nan"_ba
                                 << qint64(20) << 4.0 << 0.09f;
    QTest::newRow("infinite") << "noteDropFrequency=inf\namplitudeThreshold=-inf"_ba
                              << qint64(20) << 4.0 << 0.09f;
}

void TestGameSettings::unusableNumbersReadAsDefaults()
{
    QFETCH(QByteArray, contents);
    QFETCH(qint64, notesToBePlayed);
    QFETCH(double, noteDropFrequency);
    QFETCH(float, amplitudeThreshold);

    // The rows hold bare keys. The General section of an INI file holds the keys that are read
    // without a group prefix.
    TempSettingsFile file("[General]\n" + contents + "\n");
    KeyValueStore store(file.path());
    const GameSettings settings(store);
    QCOMPARE(settings.notesToBePlayed(), notesToBePlayed);
    QCOMPARE(settings.noteDropFrequency(), noteDropFrequency);
    QCOMPARE(settings.amplitudeThreshold(), amplitudeThreshold);
}

// The lists are kept as JSON inside a byte array, which the INI format writes as @ByteArray(...).
// The raw string literals keep the backslashes just as they stand in the file.
void TestGameSettings::avoidListsFromStoredData_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QStringList>("notes");
    QTest::addColumn<QStringList>("strings");

    QTest::newRow("valid")
        << R"x(notesToAvoid="@ByteArray([\"A\",\"F\"])"
guitarStringsToAvoid="@ByteArray([\"Low E\",\"High E\"])")x"_ba
        << QStringList{u"A"_s, u"F"_s} << QStringList{u"Low E"_s, u"High E"_s};
    // "Low E" is valid by itself, but the unknown "E" beside it empties the whole list; the good
    // entries are not picked out.
    QTest::newRow("one unknown string spoils the list")
        << R"x(guitarStringsToAvoid="@ByteArray([\"Low E\",\"E\"])")x"_ba << QStringList{} << QStringList{};
    QTest::newRow("not JSON") << R"x(notesToAvoid=@ByteArray(A,F)
guitarStringsToAvoid=@ByteArray([)x"_ba << QStringList{} << QStringList{};
    QTest::newRow("wrong element type") << R"x(notesToAvoid=@ByteArray([1,2]))x"_ba << QStringList{} << QStringList{};
    QTest::newRow("object, not array") << R"x(notesToAvoid="@ByteArray({\"A\":1})")x"_ba << QStringList{} << QStringList{};
    // A is a known note name, but without the @ByteArray wrapper it is text and not the stored
    // form, so it is not taken.
    QTest::newRow("plain text, not data") << R"x(notesToAvoid=A)x"_ba << QStringList{} << QStringList{};
}

void TestGameSettings::avoidListsFromStoredData()
{
    QFETCH(QByteArray, contents);
    QFETCH(QStringList, notes);
    QFETCH(QStringList, strings);

    TempSettingsFile file("[General]\n" + contents + "\n");
    KeyValueStore store(file.path());
    const GameSettings settings(store);
    QCOMPARE(settings.notesToAvoid(), notes);
    QCOMPARE(settings.guitarStringsToAvoidNames(), strings);
    // Loading leaves bad data in place until the list is next assigned.
    QCOMPARE(file.contents().contains("notesToAvoid"), contents.contains("notesToAvoid"));
}

void TestGameSettings::storedListForms()
{
    TempSettingsFile file;
    KeyValueStore store(file.path());
    GameSettings settings(store);
    settings.setNotesToAvoid({u"C♯"_s, u"E♭"_s});
    settings.setGuitarStringsToAvoid({GuitarString::lowE, GuitarString::highE});
    // Compact JSON, the signs as UTF-8 rather than escapes.
    QCOMPARE(store.bytesValue(u"notesToAvoid"_s), std::optional(u"[\"C♯\",\"E♭\"]"_s.toUtf8()));
    QCOMPARE(store.bytesValue(u"guitarStringsToAvoid"_s), std::optional("[\"Low E\",\"High E\"]"_ba));
    // Clearing the list stores an empty JSON array and does not remove the key.
    settings.setNotesToAvoid({});
    QCOMPARE(store.bytesValue(u"notesToAvoid"_s), std::optional("[]"_ba));
}

void TestGameSettings::assigningNoDateKeepsTheStoredOne()
{
    TempSettingsFile file;
    const QDateTime midnight(QDate(2026, 1, 5), QTime(0, 0));
    {
        KeyValueStore store(file.path());
        GameSettings settings(store);
        settings.setLastPlayedDate(midnight);
        QSignalSpy changed(&settings, &GameSettings::lastPlayedDateChanged);
        // Assigning no date clears the value in memory and notifies, but leaves the file alone.
        // The object opened below therefore finds the old date again.
        settings.setLastPlayedDate(std::nullopt);
        QVERIFY(!settings.lastPlayedDate());
        QCOMPARE(changed.size(), 1);
    }
    KeyValueStore store(file.path());
    QCOMPARE(GameSettings(store).lastPlayedDate(), std::optional(midnight));

    // A value that is not a date reads as none.
    file.write("[General]\nlastPlayedDate=2026-01-05\n");
    // The file was replaced behind the first store's back, so a new one is opened to read it. The
    // text looks like a date but is not in the form in which dates are stored.
    KeyValueStore textStore(file.path());
    QVERIFY(!GameSettings(textStore).lastPlayedDate());
}

void TestGameSettings::achievementsStoredAsIdsInCatalogueOrder()
{
    TempSettingsFile file("[General]\nunlockedAchievements=top_speed, retired_award\n");
    KeyValueStore store(file.path());
    GameSettings settings(store);
    // The unknown id is gone from the store after loading.
    QCOMPARE(store.stringListValue(u"unlockedAchievements"_s), std::optional(QStringList{u"top_speed"_s}));

    QSignalSpy changed(&settings, &GameSettings::achievementsChanged);
    // Only a known achievement that is still locked gives true. The repeated and the unknown id
    // give false and emit nothing, so the spy counts one signal for three calls.
    QCOMPARE(settings.unlockAchievement(u"perfect_game"_s), true);
    QCOMPARE(settings.unlockAchievement(u"perfect_game"_s), false);
    QCOMPARE(settings.unlockAchievement(u"no_such_award"_s), false);
    QCOMPARE(changed.size(), 1);
    // perfect_game was unlocked last but is stored first, since the order follows the catalogue
    // and not the time of unlocking.
    QCOMPARE(store.stringListValue(u"unlockedAchievements"_s),
             std::optional(QStringList{u"perfect_game"_s, u"top_speed"_s}));
}

// Random damage to a full settings file: loading must neither crash nor hang,
// and whatever loads must be usable by a game.
void TestGameSettings::mutatedFilesLoad()
{
    const QTemporaryDir folder(scratchParentFolder() + u"/tst_gamesettings-XXXXXX"_s);
    QVERIFY2(folder.isValid(), qPrintable(folder.errorString()));
    const QString seedPath = folder.filePath(u"seed.ini"_s);
    {
        // The seed is written by the real classes, so the damage starts from valid stored forms of
        // a date, JSON lists, numbers and an id list. The scope ends before the file is read back.
        KeyValueStore store(seedPath);
        GameSettings settings(store);
        settings.setLastPlayedDate(QDateTime(QDate(2026, 12, 13), QTime(0, 0)));
        settings.setNotesToAvoid({u"C♯"_s, u"B♭"_s});
        settings.setGuitarStringsToAvoid({GuitarString::D});
        settings.setAmplitudeThreshold(0.09f);
        settings.setNoteDropFrequency(2.0);
        settings.setNotesToBePlayed(50);
        settings.setCurrentStreak(3);
        settings.unlockAchievement(u"3d_streak"_s);
    }
    QFile seedFile(seedPath);
    QVERIFY(seedFile.open(QIODevice::ReadOnly));
    const QByteArray seed = seedFile.readAll();
    // A fixed seed gives the same damage on every run, so a failing round can be repeated.
    QRandomGenerator random(20261213);
    // Mostly characters and words that mean something to the INI parser, so that edits hit its
    // special cases more often than random bytes would. The literal keeps its length, so the NUL
    // at the end is part of the choice.
    const QByteArray alphabet = "[]=@\"\\,()\n\r\t {}:;#%&0123456789abcdefxyzABInvalidByteArrayVariantDateTime\xe2\x99\xaf\xff\x00"_ba;

    for (int round = 0; round < 3000; ++round) {
        QByteArray mutated = seed;
        // bounded(8) gives 0 to 7, so each round makes one to eight edits, one on top of the
        // other.
        const int edits = 1 + random.bounded(8);
        for (int e = 0; e < edits; ++e) {
            const qsizetype at = mutated.isEmpty() ? 0 : random.bounded(mutated.size());
            const char c = alphabet[random.bounded(alphabet.size())];
            // The four kinds of damage are overwriting a byte, inserting one, removing up to six,
            // and copying a piece of up to 39 bytes to another place. The copy can repeat a key or
            // tear an escape apart. Lengths that run past the end are cut short by QByteArray.
            switch (random.bounded(4)) {
            case 0: if (!mutated.isEmpty()) mutated[at] = c; break;
            case 1: mutated.insert(at, c); break;
            case 2: mutated.remove(at, 1 + random.bounded(6)); break;
            case 3: mutated.insert(at, mutated.mid(random.bounded(mutated.size()), random.bounded(40))); break;
            }
        }
        // A new name each round: the store would take a file of the same name,
        // size and time as unchanged.
        const QString path = folder.filePath(u"mutated-%1.ini"_s.arg(round));
        QVERIFY(writeFile(path, mutated));
        {
            KeyValueStore store(path);
            const GameSettings settings(store);
            // These hold for any file: a game needs at least one note and a positive, finite
            // frequency, while the threshold need only be finite here. The catalogue has five
            // entries whatever the file says.
            QVERIFY(settings.notesToBePlayed() > 0);
            QVERIFY(std::isfinite(settings.noteDropFrequency()) && settings.noteDropFrequency() > 0);
            QVERIFY(std::isfinite(settings.amplitudeThreshold()));
            QCOMPARE(settings.achievements().size(), 5);
        }
        // The store is gone by now. Removing each file keeps 3000 of them from piling up in what
        // may be memory.
        QFile::remove(path);
    }
}

void TestGameSettings::damagedFileIsToldOnce()
{
    // The entry k is the damaged one. The two readable entries before it must still load, so one
    // bad value does not cost the user the rest.
    TempSettingsFile file("[General]\ncurrentStreak=5\nhasSeenOnboarding=true\nk=@Variant(\\0\\0\\0\\t\\0\\0\\0\\0)\n");
    {
        KeyValueStore store(file.path());
        GameSettings settings(store);
        QVERIFY(settings.settingsRecoveryMessage().contains(u"damaged"_s));
        QCOMPARE(settings.currentStreak(), qint64(5));
        QCOMPARE(settings.hasSeenOnboarding(), true);
        QSignalSpy changed(&settings, &GameSettings::settingsRecoveryMessageChanged);
        // Dismissing empties the message and notifies once, so a view bound to it can hide the
        // notice.
        settings.dismissSettingsRecoveryMessage();
        QVERIFY(settings.settingsRecoveryMessage().isEmpty());
        QCOMPARE(changed.size(), 1);
    }
    // Opening the same file again must bring no message, otherwise the user would be told at every
    // start.
    KeyValueStore store(file.path());
    QVERIFY(GameSettings(store).settingsRecoveryMessage().isEmpty());
}

// Runs without an application object or event loop. The spies still count, because a signal sent
// within one thread reaches them directly.
QTEST_APPLESS_MAIN(TestGameSettings)
#include "tst_gamesettings.moc"
