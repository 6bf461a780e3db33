/*
 * Puts settings on disk, through KeyValueStore or as raw INI text, and checks what a freshly
 * opened store makes of them. Stores that write live in an inner scope, so they are gone before
 * the file is examined and the results come from disk. Where a slot has a partner ending in _data,
 * QTest fills the table from the partner and runs the slot once per row. The damage tests build
 * hostile values with nestedVariant and then count the files set aside beside the original, which
 * shows whether a repair took place.
 */
#include "KeyValueStore.h"
#include "TempSettingsFile.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

// A list nested `depth` times around the integer 5, as QSettings writes a
// QVariant it has no text form for (a Qt 4.0 data stream, INI-escaped).
QByteArray nestedVariant(int depth)
{
    QByteArray value = "@Variant(";
    // The raw strings keep the backslashes, so the result is INI text with escapes, not the bytes
    // themselves. A level adds 17 characters: a depth of 40,000 gives about 680,000 characters on
    // one line.
    for (int level = 0; level < depth; ++level)
        value += R"(\0\0\0\t\0\0\0\x1)"; // QVariantList of one element
    return value + R"(\0\0\0\x2\0\0\0\x5))"; // int 5
}

QStringList setAsideFiles(const QString& path)
{
    // Returns bare names, not paths, so a caller that opens one has to join it to the folder
    // again. QDir::System is needed for the pipe test: without it a FIFO is left out of the
    // listing and the count would be 0.
    const QFileInfo info(path);
    return info.dir().entryList({info.fileName() + u".damaged-*"_s}, QDir::AllEntries | QDir::System);
}

QByteArray readAll(const QString& path)
{
    // A file that can't be opened reads as empty, so a comparison with non-empty contents fails at
    // the caller.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestKeyValueStore : public QObject {
    Q_OBJECT

private slots:
    void writesReadBackFromAnotherInstance();
    void absentKeysReadAsNothing();
    void readsHandWrittenForms_data();
    void readsHandWrittenForms();
    void damagedFileKeepsWhatIsReadable_data();
    void damagedFileKeepsWhatIsReadable();
    void cleanFilesAreLeftAlone();
    void notAFileIsSetAside_data();
    void notAFileIsSetAside();
    void staleLockFolderDoesNotHoldUpWrites();
    void defaultFileIsTheOneQSettingsKeeps();
};

void TestKeyValueStore::writesReadBackFromAnotherInstance()
{
    TempSettingsFile file;
    const QDateTime date(QDate(2026, 12, 13), QTime(0, 0));
    // 23:30 at five hours behind UTC is 04:30 on 2 July in UTC, so a lost offset or a shifted day
    // would show up as another instant.
    const QDateTime elsewhere(QDate(2026, 7, 1), QTime(23, 30), Qt::OffsetFromUTC, -5 * 3600);
    const QByteArray bytes = u"[\"C♯\",\"B♭\"]"_s.toUtf8();
    {
        KeyValueStore writer(file.path());
        writer.setBool(u"yes"_s, true);
        writer.setBool(u"no"_s, false);
        // The value needs 63 bits, so a path through a 32-bit integer would lose it.
        writer.setInt64(u"big"_s, qint64(1) << 62);
        writer.setInt64(u"negative"_s, -7);
        writer.setDouble(u"double"_s, 1.5);
        writer.setFloat(u"float"_s, 0.09f);
        writer.setDate(u"date"_s, date);
        writer.setDate(u"elsewhere"_s, elsewhere);
        writer.setBytes(u"bytes"_s, bytes);
        writer.setStringList(u"empty"_s, {});
        // QSettings writes a list of one string the same way as a plain string, so the store has
        // to turn it back into a list when it is read.
        writer.setStringList(u"one"_s, {u"perfect_game"_s});
        writer.setStringList(u"two"_s, {u"perfect_game"_s, u"3d_streak"_s});
    }
    // Every write is on disk without an explicit save.
    const KeyValueStore reader(file.path());
    QCOMPARE(reader.boolValue(u"yes"_s), true);
    QCOMPARE(reader.boolValue(u"no"_s), false);
    QCOMPARE(reader.int64Value(u"big"_s), qint64(1) << 62);
    QCOMPARE(reader.int64Value(u"negative"_s), qint64(-7));
    QCOMPARE(reader.doubleValue(u"double"_s), 1.5);
    // QCOMPARE compares floating-point values approximately, so a tiny rounding difference from
    // the text form would pass.
    QCOMPARE(reader.floatValue(u"float"_s), 0.09f);
    QCOMPARE(reader.dateValue(u"date"_s), std::optional(date));
    QCOMPARE(reader.dateValue(u"elsewhere"_s), std::optional(elsewhere));
    // Equality of two QDateTime values looks at the instant alone. The time spec is checked
    // separately, to show that a local date comes back as local time and not as a fixed offset.
    QCOMPARE(reader.dateValue(u"date"_s)->timeSpec(), Qt::LocalTime);
    QCOMPARE(reader.bytesValue(u"bytes"_s), std::optional(bytes));
    // An empty list that was stored must stay distinct from a missing key, which reads as an empty
    // optional.
    QCOMPARE(reader.stringListValue(u"empty"_s), std::optional(QStringList{}));
    QCOMPARE(reader.stringListValue(u"one"_s), std::optional(QStringList{u"perfect_game"_s}));
    QCOMPARE(reader.stringListValue(u"two"_s), std::optional(QStringList{u"perfect_game"_s, u"3d_streak"_s}));
}

void TestKeyValueStore::absentKeysReadAsNothing()
{
    TempSettingsFile file;
    const KeyValueStore store(file.path());
    // Numbers and booleans have no way to say "absent": a missing key reads the same as a stored
    // zero or false. A caller that needs the difference has to ask contains().
    QCOMPARE(store.boolValue(u"k"_s), false);
    QCOMPARE(store.int64Value(u"k"_s), qint64(0));
    QCOMPARE(store.doubleValue(u"k"_s), 0.0);
    QCOMPARE(store.floatValue(u"k"_s), 0.0f);
    QVERIFY(!store.dateValue(u"k"_s));
    QVERIFY(!store.bytesValue(u"k"_s));
    QVERIFY(!store.stringListValue(u"k"_s));
    QVERIFY(!store.contains(u"k"_s));
}

// What a person or another program may have left in the file.
void TestKeyValueStore::readsHandWrittenForms_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("asBool");
    QTest::addColumn<qint64>("asInt");
    QTest::addColumn<double>("asDouble");
    QTest::addColumn<bool>("isDate");
    QTest::addColumn<bool>("isBytes");
    // An invalid QVariant expects no list at all, while a valid one around an empty QStringList
    // expects a list with no elements. The "bytes" and "empty list" rows show the two cases.
    QTest::addColumn<QVariant>("asList"); // invalid: none

    QTest::newRow("true") << "k=true"_ba << true << qint64(0) << 0.0 << false << false << QVariant(QStringList{u"true"_s});
    QTest::newRow("integer") << "k=42"_ba << true << qint64(42) << 42.0 << false << false << QVariant(QStringList{u"42"_s});
    // The integer reading drops the fraction, so 2.5 gives 2 while the double stays 2.5.
    QTest::newRow("fraction") << "k=2.5"_ba << true << qint64(2) << 2.5 << false << false << QVariant(QStringList{u"2.5"_s});
    QTest::newRow("zero") << "k=0"_ba << false << qint64(0) << 0.0 << false << false << QVariant(QStringList{u"0"_s});
    QTest::newRow("empty list") << "k=@Invalid()"_ba << false << qint64(0) << 0.0 << false << false << QVariant(QStringList{});
    QTest::newRow("text") << "k=abc"_ba << true << qint64(0) << 0.0 << false << false << QVariant(QStringList{u"abc"_s});
    // 1e300 is far beyond the range of qint64, and the integer reading is then 0, not the nearest
    // limit. The double keeps the value.
    QTest::newRow("huge number") << "k=1e300"_ba << true << qint64(0) << 1e300 << false << false << QVariant(QStringList{u"1e300"_s});
    QTest::newRow("bytes") << "k=@ByteArray([])"_ba << true << qint64(0) << 0.0 << false << true << QVariant();
    // Of the three date rows this one alone counts as a date, because it has both a time and an
    // offset. The next two still read as text, and so as a list of one string.
    QTest::newRow("date and time") << "k=2026-12-13T00:00:00.000+01:00"_ba << true << qint64(0) << 0.0 << true << false
                                   << QVariant(QStringList{u"2026-12-13T00:00:00.000+01:00"_s});
    QTest::newRow("date without time") << "k=2026-12-13"_ba << true << qint64(0) << 0.0 << false << false
                                       << QVariant(QStringList{u"2026-12-13"_s});
    QTest::newRow("time without offset") << "k=2026-12-13T00:00:00"_ba << true << qint64(0) << 0.0 << false << false
                                         << QVariant(QStringList{u"2026-12-13T00:00:00"_s});
    // An unquoted comma makes QSettings split the value into a list. A list of two reads as false,
    // although the single text "abc" reads as true.
    QTest::newRow("list") << "k=a, b"_ba << false << qint64(0) << 0.0 << false << false << QVariant(QStringList{u"a"_s, u"b"_s});
}

void TestKeyValueStore::readsHandWrittenForms()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, asBool);
    QFETCH(qint64, asInt);
    QFETCH(double, asDouble);
    QFETCH(bool, isDate);
    QFETCH(bool, isBytes);
    QFETCH(QVariant, asList);

    // QSettings treats keys under [General] as having no group, so the store finds this one as
    // plain "k".
    TempSettingsFile file("[General]\n" + line + "\n");
    const KeyValueStore store(file.path());
    QCOMPARE(store.boolValue(u"k"_s), asBool);
    QCOMPARE(store.int64Value(u"k"_s), asInt);
    QCOMPARE(store.doubleValue(u"k"_s), asDouble);
    QCOMPARE(store.dateValue(u"k"_s).has_value(), isDate);
    QCOMPARE(store.bytesValue(u"k"_s).has_value(), isBytes);
    const auto list = store.stringListValue(u"k"_s);
    // Presence is compared first, and the contents only if there is a list, so an empty optional
    // is never dereferenced.
    QCOMPARE(list.has_value(), asList.isValid());
    if (list)
        QCOMPARE(*list, asList.toStringList());
}

// QSettings decodes @Variant( and @DateTime( values with QDataStream, which
// recurses once per nesting level and reserves whatever count the data
// claims; Tonewise never writes either form.
void TestKeyValueStore::damagedFileKeepsWhatIsReadable_data()
{
    QTest::addColumn<QByteArray>("contents");

    // Every row starts with these two good entries, which the test expects to read after the
    // repair whatever follows them.
    const QByteArray readable = "[General]\ncurrentStreak=12\nunlockedAchievements=perfect_game, 3d_streak\n";
    QTest::newRow("deeply nested, in a key the game reads") << readable + "lastPlayedDate=" + nestedVariant(40'000) + "\n";
    QTest::newRow("deeply nested, in a section the game never reads")
        << readable + "[Elsewhere]\nk=" + nestedVariant(40'000) + "\n";
    // The same value hidden from a plain search for "@Variant(".
    const QByteArray nested = nestedVariant(40'000).mid(9);
    // The nested text starts after the nine characters of "@Variant(", so the rows below can spell
    // the opening in their own way. Here \x40 is the character @.
    QTest::newRow("@ written as a hex escape") << readable + "k=\\x40Variant(" + nested + "\n";
    // Octal 141 is the letter a, and the value is split between two quoted runs, so the opening is
    // nowhere in one piece in the raw line.
    QTest::newRow("letters as octal escapes, inside quotes")
        << readable + "k=\"@V\\141ri\"  \"ant(" + nested + "\"\n";
    QTest::newRow("continued over a line break") << readable + "k=@Vari\\\nant(" + nested + "\n";
    QTest::newRow("a list element") << readable + "k=a, @Variant(" + nested + "\n";
    QTest::newRow("date and time form") << readable + "k=@DateTime(" + nested + "\n";
    // Each x becomes the nine characters of a comment line, so the file is about 2 / 10 * 9 = 1.8
    // times maxFileBytes. Nothing in it is malformed: its size alone has to trigger the repair.
    QTest::newRow("far larger than any settings file")
        << readable + QByteArray(2 * SettingsFileGuard::maxFileBytes / 10, 'x').replace("x", ";comment\n");
}

void TestKeyValueStore::damagedFileKeepsWhatIsReadable()
{
    QFETCH(QByteArray, contents);
    TempSettingsFile file(contents);
    {
        KeyValueStore store(file.path());
        QCOMPARE(store.int64Value(u"currentStreak"_s), qint64(12));
        QCOMPARE(store.stringListValue(u"unlockedAchievements"_s),
                 std::optional(QStringList{u"perfect_game"_s, u"3d_streak"_s}));
        // In the first row this key holds the nested value and must be dropped, not decoded. In
        // the other rows it is absent, which reads the same.
        QVERIFY(!store.dateValue(u"lastPlayedDate"_s));
        store.setBool(u"written"_s, true); // syncs every section
        QVERIFY(store.recoveryNotice());
    }
    // The original is kept beside the repaired file, byte for byte.
    const QStringList aside = setAsideFiles(file.path());
    QCOMPARE(aside.size(), 1);
    QCOMPARE(readAll(QFileInfo(file.path()).dir().filePath(aside[0])), contents);

    // The repair is told once: the repaired file opens as it is.
    const KeyValueStore again(file.path());
    QVERIFY(!again.recoveryNotice());
    QCOMPARE(again.boolValue(u"written"_s), true);
    QCOMPARE(again.int64Value(u"currentStreak"_s), qint64(12));
    // Still one copy: opening the repaired file has not set it aside a second time.
    QCOMPARE(setAsideFiles(file.path()).size(), 1);
}

// What Tonewise writes, signs and all, never looks damaged; and the nesting
// used above is a real nested value, which QSettings reads when it is shallow.
void TestKeyValueStore::cleanFilesAreLeftAlone()
{
    TempSettingsFile file;
    {
        KeyValueStore store(file.path());
        store.setBytes(u"notesToAvoid"_s, u"[\"C♯\",\"B♭\"]"_s.toUtf8());
        store.setDate(u"lastPlayedDate"_s, QDateTime(QDate(2026, 12, 13), QTime(0, 0)));
        // The first element has a leading @, a comma, quotes and a backslash, which all mean
        // something in the INI form. They must be escaped when written, and must not be taken for
        // a damaged value when the file is opened again.
        store.setStringList(u"unlockedAchievements"_s, {u"@odd, \"quoted\"\\"_s, u"x"_s});
        store.setStringList(u"empty"_s, {});
        store.setFloat(u"amplitudeThreshold"_s, 0.09f);
    }
    const QByteArray written = file.contents();
    const KeyValueStore store(file.path());
    QVERIFY(!store.recoveryNotice());
    // Opening a sound file must not rewrite it, so the bytes are compared with those taken before
    // the second store was made.
    QCOMPARE(file.contents(), written);
    QVERIFY(setAsideFiles(file.path()).isEmpty());

    // Three levels are shallow enough for QSettings to decode directly. Getting a QVariantList
    // proves that the escapes from nestedVariant are well formed, so the deep rows test depth and
    // not mere nonsense.
    file.write("[General]\nk=" + nestedVariant(3) + "\n");
    const QSettings plain(file.path(), QSettings::IniFormat);
    QCOMPARE(plain.value(u"k"_s).metaType().id(), int(QMetaType::QVariantList));
}

void TestKeyValueStore::notAFileIsSetAside_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("pipe") << u"pipe"_s;
    QTest::newRow("folder") << u"folder"_s;
}

// A pipe would hold up the first read for ever, waiting for a writer.
void TestKeyValueStore::notAFileIsSetAside()
{
    QFETCH(QString, kind);
    const QTemporaryDir dir;
    const QString path = dir.filePath(u"Tonewise.ini"_s);
    if (kind == u"pipe")
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else
        QVERIFY(QDir().mkdir(path));
    {
        KeyValueStore store(path);
        QVERIFY(store.recoveryNotice());
        // Nothing can be recovered from a pipe or a folder, so the store starts out empty and the
        // key reads as 0.
        QCOMPARE(store.int64Value(u"currentStreak"_s), qint64(0));
        store.setInt64(u"currentStreak"_s, 4);
    }
    // The 4 can come back only if a regular file has taken the place of the pipe or folder.
    QCOMPARE(KeyValueStore(path).int64Value(u"currentStreak"_s), qint64(4));
    QCOMPARE(setAsideFiles(path).size(), 1);
}

void TestKeyValueStore::staleLockFolderDoesNotHoldUpWrites()
{
    TempSettingsFile file("[General]\ncurrentStreak=2\n");
    // A folder sits where QSettings would create its lock file, so that lock can't be taken in the
    // usual way. The write below still has to reach the disk.
    QVERIFY(QDir().mkdir(file.path() + u".lock"_s));
    {
        KeyValueStore store(file.path());
        store.setInt64(u"currentStreak"_s, 3);
    }
    QCOMPARE(KeyValueStore(file.path()).int64Value(u"currentStreak"_s), qint64(3));
}

// Opened by its path, the per-user file is still the one earlier versions,
// which let QSettings find it by name, wrote.
void TestKeyValueStore::defaultFileIsTheOneQSettingsKeeps()
{
    // Has to come before either path is worked out. The setting holds for the whole process, but
    // the other tests name their files explicitly.
    QStandardPaths::setTestModeEnabled(true);
    QCOMPARE(KeyValueStore::defaultFilePath(),
             QSettings(QSettings::IniFormat, QSettings::UserScope, u"Tonewise"_s, u"Tonewise"_s).fileName());
}

// No application object is created, so the store has to work without an event loop.
QTEST_APPLESS_MAIN(TestKeyValueStore)
#include "tst_keyvaluestore.moc"
