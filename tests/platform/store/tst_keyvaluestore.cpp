#include "KeyValueStore.h"
#include "TempSettingsFile.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestKeyValueStore : public QObject {
    Q_OBJECT

private slots:
    void writesReadBackFromAnotherInstance();
    void absentKeysReadAsNothing();
    void readsHandWrittenForms_data();
    void readsHandWrittenForms();
};

void TestKeyValueStore::writesReadBackFromAnotherInstance()
{
    TempSettingsFile file;
    const QDateTime date(QDate(2026, 12, 13), QTime(0, 0));
    const QDateTime elsewhere(QDate(2026, 7, 1), QTime(23, 30), Qt::OffsetFromUTC, -5 * 3600);
    const QByteArray bytes = u"[\"C♯\",\"B♭\"]"_s.toUtf8();
    {
        KeyValueStore writer(file.path());
        writer.setBool(u"yes"_s, true);
        writer.setBool(u"no"_s, false);
        writer.setInt64(u"big"_s, qint64(1) << 62);
        writer.setInt64(u"negative"_s, -7);
        writer.setDouble(u"double"_s, 1.5);
        writer.setFloat(u"float"_s, 0.09f);
        writer.setDate(u"date"_s, date);
        writer.setDate(u"elsewhere"_s, elsewhere);
        writer.setBytes(u"bytes"_s, bytes);
        writer.setStringList(u"empty"_s, {});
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
    QCOMPARE(reader.floatValue(u"float"_s), 0.09f);
    QCOMPARE(reader.dateValue(u"date"_s), std::optional(date));
    QCOMPARE(reader.dateValue(u"elsewhere"_s), std::optional(elsewhere));
    QCOMPARE(reader.dateValue(u"date"_s)->timeSpec(), Qt::LocalTime);
    QCOMPARE(reader.bytesValue(u"bytes"_s), std::optional(bytes));
    QCOMPARE(reader.stringListValue(u"empty"_s), std::optional(QStringList{}));
    QCOMPARE(reader.stringListValue(u"one"_s), std::optional(QStringList{u"perfect_game"_s}));
    QCOMPARE(reader.stringListValue(u"two"_s), std::optional(QStringList{u"perfect_game"_s, u"3d_streak"_s}));
}

void TestKeyValueStore::absentKeysReadAsNothing()
{
    TempSettingsFile file;
    const KeyValueStore store(file.path());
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
    QTest::addColumn<QVariant>("asList"); // invalid: none

    QTest::newRow("true") << "k=true"_ba << true << qint64(0) << 0.0 << false << false << QVariant(QStringList{u"true"_s});
    QTest::newRow("integer") << "k=42"_ba << true << qint64(42) << 42.0 << false << false << QVariant(QStringList{u"42"_s});
    QTest::newRow("fraction") << "k=2.5"_ba << true << qint64(2) << 2.5 << false << false << QVariant(QStringList{u"2.5"_s});
    QTest::newRow("zero") << "k=0"_ba << false << qint64(0) << 0.0 << false << false << QVariant(QStringList{u"0"_s});
    QTest::newRow("empty list") << "k=@Invalid()"_ba << false << qint64(0) << 0.0 << false << false << QVariant(QStringList{});
    QTest::newRow("text") << "k=abc"_ba << true << qint64(0) << 0.0 << false << false << QVariant(QStringList{u"abc"_s});
    QTest::newRow("huge number") << "k=1e300"_ba << true << qint64(0) << 1e300 << false << false << QVariant(QStringList{u"1e300"_s});
    QTest::newRow("bytes") << "k=@ByteArray([])"_ba << true << qint64(0) << 0.0 << false << true << QVariant();
    QTest::newRow("date and time") << "k=2026-12-13T00:00:00.000+01:00"_ba << true << qint64(0) << 0.0 << true << false
                                   << QVariant(QStringList{u"2026-12-13T00:00:00.000+01:00"_s});
    QTest::newRow("date without time") << "k=2026-12-13"_ba << true << qint64(0) << 0.0 << false << false
                                       << QVariant(QStringList{u"2026-12-13"_s});
    QTest::newRow("time without offset") << "k=2026-12-13T00:00:00"_ba << true << qint64(0) << 0.0 << false << false
                                         << QVariant(QStringList{u"2026-12-13T00:00:00"_s});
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

    TempSettingsFile file("[General]\n" + line + "\n");
    const KeyValueStore store(file.path());
    QCOMPARE(store.boolValue(u"k"_s), asBool);
    QCOMPARE(store.int64Value(u"k"_s), asInt);
    QCOMPARE(store.doubleValue(u"k"_s), asDouble);
    QCOMPARE(store.dateValue(u"k"_s).has_value(), isDate);
    QCOMPARE(store.bytesValue(u"k"_s).has_value(), isBytes);
    const auto list = store.stringListValue(u"k"_s);
    QCOMPARE(list.has_value(), asList.isValid());
    if (list)
        QCOMPARE(*list, asList.toStringList());
}

QTEST_APPLESS_MAIN(TestKeyValueStore)
#include "tst_keyvaluestore.moc"
