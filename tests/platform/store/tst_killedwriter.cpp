// Kills a process that writes the settings and the pending notifications in a
// loop, with SIGKILL at random moments, and checks after each kill that both
// files load and each holds the last value announced for it, or the value it
// held before (when the kill came in the middle of that write).

#include "Clock.h"
#include "KeyValueStore.h"
#include "LocalNotificationCenter.h"
#include "NotificationPresenter.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstdio>
#include <map>

using namespace Qt::StringLiterals;

namespace {

class SilentPresenter final : public NotificationPresenter {
public:
    void requestAuthorization(AuthorizationAnswer answer) override { answer(false, std::nullopt); }
    void show(const NotificationContent&, ShowAnswer answer) override { answer(std::nullopt); }
};

NotificationRequest reminder(qint64 n)
{
    return {u"dailyReminder"_s, {u"Practice Reminder"_s, u"write %1"_s.arg(n), true}, {{{}, {}, {}, 19, 0}, true}};
}

void announce(char file, qint64 n)
{
    std::printf("%c %lld\n", file, static_cast<long long>(n));
    std::fflush(stdout);
}

// The child: counts up from the value already on disk, announcing each value
// before it writes it to a file.
int writeForever(const QString& folder)
{
    KeyValueStore store(folder + u"/Tonewise.ini"_s);
    SilentPresenter presenter;
    LocalNotificationCenter centre(folder + u"/pending.json"_s, SystemClock::shared(), presenter);
    for (qint64 n = store.int64Value(u"gameCount"_s) + 1;; ++n) {
        announce('S', n);
        store.setInt64(u"gameCount"_s, n);
        announce('L', n);
        store.setStringList(u"unlockedAchievements"_s, {u"perfect_game"_s, QString::number(n)});
        announce('P', n);
        if (const auto error = centre.addRequest(reminder(n))) {
            std::fprintf(stderr, "%s\n", qPrintable(*error));
            return 1;
        }
    }
}

// What a file may hold: the last value announced for it, or the one before.
struct Expected {
    qint64 before = 0;
    qint64 latest = 0;
    void announced(qint64 n) { before = std::exchange(latest, n); }
    bool allows(qint64 value) const { return value == before || value == latest; }
    void observed(qint64 value) { before = latest = value; }
};

} // namespace

class TestKilledWriter : public QObject {
    Q_OBJECT

private slots:
    void filesSurviveSigkill();
};

void TestKilledWriter::filesSurviveSigkill()
{
    const QTemporaryDir folder;
    QRandomGenerator random(20261214);
    SilentPresenter presenter;
    std::map<char, Expected> expected{{'S', {}}, {'L', {}}, {'P', {}}};
    const int kills = qEnvironmentVariableIntValue("TONEWISE_KILLS") > 0 ? qEnvironmentVariableIntValue("TONEWISE_KILLS") : 200;
    int killedMidWrite = 0;
    for (int kill = 0; kill < kills; ++kill) {
        QProcess writer;
        writer.setProgram(QCoreApplication::applicationFilePath());
        writer.setArguments({u"--write-forever"_s, folder.path()});
        writer.start();
        QVERIFY(writer.waitForStarted());
        // Most kills once the writer is under way, some while it starts up.
        if (kill % 4 != 0)
            writer.waitForReadyRead();
        QTest::qSleep(int(random.bounded(kill % 4 == 0 ? 30 : 100)));
        ::kill(pid_t(writer.processId()), SIGKILL);
        QVERIFY(writer.waitForFinished());
        bool announcedAny = false;
        for (const QByteArray& line : writer.readAllStandardOutput().split('\n')) {
            if (line.size() > 2) {
                expected[line[0]].announced(line.mid(2).toLongLong());
                announcedAny = true;
            }
        }
        killedMidWrite += announcedAny ? 1 : 0;

        const auto check = [&](char file, qint64 value) {
            const Expected& e = expected[file];
            return e.allows(value) ? QString() : u"%1 holds %2, not %3 or %4"_s.arg(QLatin1Char(file)).arg(value).arg(e.before).arg(e.latest);
        };
        const KeyValueStore store(folder.filePath(u"Tonewise.ini"_s));
        QVERIFY2(!store.recoveryNotice(), qPrintable(store.recoveryNotice().value_or(QString())));
        const qint64 count = store.int64Value(u"gameCount"_s);
        const qint64 listed = store.stringListValue(u"unlockedAchievements"_s).value_or(QStringList()).value(1).toLongLong();
        const LocalNotificationCenter centre(folder.filePath(u"pending.json"_s), SystemClock::shared(), presenter);
        const auto pending = centre.pendingRequests();
        QVERIFY(pending.size() <= 1);
        const qint64 reminded = pending.isEmpty() ? 0 : pending[0].request.content.body.mid(6).toLongLong();
        for (const auto& [file, value] : {std::pair{'S', count}, std::pair{'L', listed}, std::pair{'P', reminded}}) {
            const QString wrong = check(file, value);
            QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
            expected[file].observed(value);
        }
    }
    // Most kills fall among the writes, not before the first one. How far the
    // writer gets between kills depends on the machine's load, so only count
    // kills that came after it had begun writing.
    QVERIFY2(killedMidWrite > kills / 2, qPrintable(u"%1 of %2 kills after a write began"_s.arg(killedMidWrite).arg(kills)));
}

int main(int argc, char* argv[])
{
    if (argc == 3 && qstrcmp(argv[1], "--write-forever") == 0) {
        QCoreApplication app(argc, argv);
        return writeForever(QString::fromLocal8Bit(argv[2]));
    }
    QCoreApplication app(argc, argv);
    TestKilledWriter test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_killedwriter.moc"
