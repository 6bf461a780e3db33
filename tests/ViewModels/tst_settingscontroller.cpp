/*
 * Drives the settings controller through its public calls and checks three results: what the
 * controller shows, what reaches the settings, and what its fake collaborators recorded. Each run
 * of a test builds its own Form, so no state passes from one data row to the next. A typical test
 * seeds the settings, acts on the controller, delivers queued permission answers where reminders
 * are involved, and then compares. Where storage matters, a second store opened on the same file
 * reads the values back while the first is still alive.
 */
#include "FakeClock.h"
#include "FakeCrashReporter.h"
#include "FakeNotificationPresenter.h"
#include "GameSettings.h"
#include "KeyValueStore.h"
#include "LocalNotificationCenter.h"
#include "MailView.h"
#include "NotificationManager.h"
#include "SettingsController.h"
#include "TempSettingsFile.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The controller over a settings file, a notification centre and a mail
// program of its own; permission answers arrive on the event queue.
struct Form {
    // The flag decides whether the mail program lookup returns a desktop entry or an empty string.
    // The second callback stands in for opening a link: it records the address in opened and
    // returns an empty optional, after which the mail view counts as showing.
    explicit Form(bool canSendMail = false)
        : mail([canSendMail] { return canSendMail ? u"thunderbird.desktop"_s : QString(); },
               [this](const QUrl& url) {
                   opened.append(url);
                   return std::optional<QString>();
               })
    {
        // Tests start with the form open; those that need it closed call formClosed() themselves.
        controller.formOpened();
    }

    QList<PendingNotificationRequest> pending() const { return centre.pendingRequests(); }
    // A second reader of the same file, as the next start of the game would see it.
    std::unique_ptr<GameSettings> reread() const
    {
        // The store is held in a member because the returned settings are built on it and must not
        // outlive it. Another call replaces that store, so finish with one result before asking
        // for the next.
        rereadStore = std::make_unique<KeyValueStore>(file.path());
        return std::make_unique<GameSettings>(*rereadStore);
    }
    // Delivers events that are already posted, without waiting for any. A test can therefore check
    // the state between a permission request and its answer, then let the answer in at a chosen
    // point.
    static void answer() { QCoreApplication::sendPostedEvents(); }

    // Declaration order matters from here on: members are constructed top to bottom and each one
    // uses those above it, from file to store to settings and finally the controller. Destruction
    // runs the other way, so the controller goes before everything it was given.
    TempSettingsFile file;
    KeyValueStore store{file.path()};
    GameSettings settings{store};
    QTemporaryDir dir;
    // A set time keeps reminder scheduling independent of the machine's clock.
    FakeClock clock{QDateTime(QDate(2026, 12, 14), QTime(9, 0))};
    FakeNotificationPresenter presenter;
    LocalNotificationCenter centre{dir.filePath(u"pending.json"_s), clock, presenter};
    NotificationManager notifications{centre, clock, [](const QString&) {}};
    FakeCrashReporter crashReporter;
    QList<QUrl> opened;
    MailView mail;
    QStringList clipboard;
    SettingsController controller{{settings, notifications, crashReporter, mail,
                                   [this](const QString& text) { clipboard.append(text); }}};
    // Mutable because reread() is const yet has to replace it.
    mutable std::unique_ptr<KeyValueStore> rereadStore;
};

// Positions match the string numbers the controller takes, so 0 is Low E and 5 is High E.
const QStringList allStrings{u"Low E"_s, u"A"_s, u"D"_s, u"G"_s, u"B"_s, u"High E"_s};

} // namespace

// Qt Test runs every private slot as a test, except that a slot ending in _data supplies rows to
// the slot of the same name, which then runs once per row.
class TestSettingsController : public QObject {
    Q_OBJECT

private slots:
    void stringRule_data();
    void stringRule();
    void noteRule_data();
    void noteRule();
    void flatsRelabelWithoutChangingWhatIsAvoided();
    void pickersSelectFromStoredValues_data();
    void pickersSelectFromStoredValues();
    void consentAnswer_data();
    void consentAnswer();
    void reminderSwitchFollowsPermission_data();
    void reminderSwitchFollowsPermission();
    void reminderPrompts_data();
    void reminderPrompts();
    void supportAddressAndMail();
    void everyChangeIsStoredAtOnce();
};

// Rows give the avoided list before the change, the string switched, its new state, and the list
// and alert expected after. In the last row five entries name only four strings, so B can still go
// off because High E stays in play.
void TestSettingsController::stringRule_data()
{
    // Column names and types must match the QFETCH lines in the test exactly, or the fetch fails
    // at run time.
    QTest::addColumn<QStringList>("avoided");
    QTest::addColumn<int>("string");
    QTest::addColumn<bool>("inPlay");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("alert");

    // Only High E, number 5, is left in play.
    const QStringList fiveOff{u"Low E"_s, u"A"_s, u"D"_s, u"G"_s, u"B"_s};
    QTest::newRow("the sixth of six is refused") << fiveOff << 5 << false << fiveOff << u"At least one string must be selected."_s;
    // Number 2 is D, which leaves the list while the other four keep their order.
    QTest::newRow("an avoided string comes back") << fiveOff << 2 << true << QStringList{u"Low E"_s, u"A"_s, u"G"_s, u"B"_s} << QString();
    QTest::newRow("off goes to the end") << QStringList{u"B"_s} << 1 << false << QStringList{u"B"_s, u"A"_s} << QString();
    QTest::newRow("on removes every copy") << QStringList{u"A"_s, u"D"_s, u"A"_s} << 1 << true << QStringList{u"D"_s} << QString();
    // A damaged list with copies still leaves two strings in play.
    QTest::newRow("copies do not count as strings") << QStringList{u"Low E"_s, u"Low E"_s, u"A"_s, u"D"_s, u"G"_s} << 4 << false
                                                    << QStringList{u"Low E"_s, u"Low E"_s, u"A"_s, u"D"_s, u"G"_s, u"B"_s} << QString();
}

void TestSettingsController::stringRule()
{
    QFETCH(QStringList, avoided);
    QFETCH(int, string);
    QFETCH(bool, inPlay);
    QFETCH(QStringList, expected);
    QFETCH(QString, alert);

    Form form;
    // Seeded through the settings before the spy exists, so the spy counts only signals caused by
    // the switch itself.
    form.settings.setGuitarStringsToAvoidNames(avoided);
    QSignalSpy redraws(&form.controller, &SettingsController::stringsInPlayChanged);
    form.controller.setStringInPlay(string, inPlay);

    QCOMPARE(form.settings.guitarStringsToAvoidNames(), expected);
    // An empty alert text in the row means that no alert may be showing.
    QCOMPARE(form.controller.showAlert(), !alert.isEmpty());
    QCOMPARE(form.controller.alertMessage(), alert);
    QCOMPARE(form.controller.alertTitle(), alert.isEmpty() ? QString() : u"Action not allowed"_s);
    // A refused switch is told to read its value again, so it shows on.
    QVERIFY(redraws.count() >= 1);
    // The controller's view must be the inverse of the avoided list: after the refused row, High E
    // is not in the list and so still reads as in play.
    QCOMPARE(form.controller.stringsInPlay()[string], !expected.contains(allStrings[string]));
}

// Notes are stored under their sharp names, whichever spelling the caller passes. The rows check
// that adding, removing and the rule about the last note all work on the stored name.
void TestSettingsController::noteRule_data()
{
    QTest::addColumn<QStringList>("avoided");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("inPlay");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("alert");

    // Every note but B, so switching B off would leave nothing to play.
    const QStringList elevenOff{u"C"_s, u"C♯"_s, u"D"_s, u"D♯"_s, u"E"_s, u"F"_s, u"F♯"_s, u"G"_s, u"G♯"_s, u"A"_s, u"A♯"_s};
    QTest::newRow("the twelfth is refused") << elevenOff << u"B"_s << false << elevenOff << u"At least one note must be selected."_s;
    QTest::newRow("D♭ is stored as C♯") << QStringList() << u"D♭"_s << false << QStringList{u"C♯"_s} << QString();
    QTest::newRow("B♭ back on removes A♯") << QStringList{u"A♯"_s, u"E"_s} << u"B♭"_s << true << QStringList{u"E"_s} << QString();
    // Only C♯ is in play here. Comparing the spelling D♭ with the list directly would miss that it
    // is the last note.
    QTest::newRow("a flat of the last note is refused too") << QStringList{u"C"_s, u"D"_s, u"D♯"_s, u"E"_s, u"F"_s, u"F♯"_s, u"G"_s, u"G♯"_s, u"A"_s, u"A♯"_s, u"B"_s}
                                                            << u"D♭"_s << false
                                                            << QStringList{u"C"_s, u"D"_s, u"D♯"_s, u"E"_s, u"F"_s, u"F♯"_s, u"G"_s, u"G♯"_s, u"A"_s, u"A♯"_s, u"B"_s}
                                                            << u"At least one note must be selected."_s;
    // H is refused silently: the list stays as it was and no alert is raised.
    QTest::newRow("an unknown name changes nothing") << QStringList{u"E"_s} << u"H"_s << false << QStringList{u"E"_s} << QString();
}

void TestSettingsController::noteRule()
{
    QFETCH(QStringList, avoided);
    QFETCH(QString, shown);
    QFETCH(bool, inPlay);
    QFETCH(QStringList, expected);
    QFETCH(QString, alert);

    Form form;
    form.settings.setNotesToAvoid(avoided);
    form.controller.setNoteInPlay(shown, inPlay);
    QCOMPARE(form.settings.notesToAvoid(), expected);
    QCOMPARE(form.controller.alertMessage(), alert);
    QCOMPARE(form.controller.showAlert(), !alert.isEmpty());
}

void TestSettingsController::flatsRelabelWithoutChangingWhatIsAvoided()
{
    Form form;
    form.settings.setWillShowFlats(true);
    QCOMPARE(form.controller.noteNames()[1], u"D♭"_s);
    form.controller.setNoteInPlay(u"D♭"_s, false);
    // Created after the note is switched off, so the single signal expected below comes from the
    // change of labels alone.
    QSignalSpy redraws(&form.controller, &SettingsController::notesInPlayChanged);
    form.settings.setWillShowFlats(false);
    QCOMPARE(redraws.count(), 1);
    QCOMPARE(form.controller.noteNames()[1], u"C♯"_s);
    QCOMPARE(form.controller.notesInPlay()[1], false);
    // One note off in total shows that the two spellings share one entry and are not counted as
    // two notes.
    QCOMPARE(form.controller.notesInPlay().count(false), 1);
    QCOMPARE(form.settings.notesToAvoid(), QStringList{u"C♯"_s});
}

// Segments count from 0, and -1 means that the stored value matches none. A speed of 4.0 gives
// segment 1, labelled Slow, and 1.5 gives segment 4, labelled Fastest.
void TestSettingsController::pickersSelectFromStoredValues_data()
{
    QTest::addColumn<qint64>("length");
    QTest::addColumn<double>("speed");
    QTest::addColumn<int>("lengthSegment");
    QTest::addColumn<int>("speedSegment");

    QTest::newRow("20 notes, slow") << qint64(20) << 4.0 << 0 << 1;
    QTest::newRow("100 notes, fastest") << qint64(100) << 1.5 << 2 << 4;
    QTest::newRow("30 notes and 2.5 s match no segment") << qint64(30) << 2.5 << -1 << -1;
}

void TestSettingsController::pickersSelectFromStoredValues()
{
    QFETCH(qint64, length);
    QFETCH(double, speed);
    QFETCH(int, lengthSegment);
    QFETCH(int, speedSegment);

    Form form;
    form.settings.setNotesToBePlayed(length);
    form.settings.setNoteDropFrequency(speed);
    QCOMPARE(form.controller.selectedGameLength(), lengthSegment);
    QCOMPARE(form.controller.selectedGameSpeed(), speedSegment);
    QCOMPARE(SettingsController::gameSpeedLabels(),
             (QStringList{u"Slowest"_s, u"Slow"_s, u"Medium"_s, u"Fast"_s, u"Fastest"_s}));

    // One choice of speed writes two settings: segment 3 stores 2.0 as the drop frequency and 6.0
    // as the animation time.
    form.controller.selectGameSpeed(3);
    QCOMPARE(form.settings.noteDropFrequency(), 2.0);
    QCOMPARE(form.settings.noteDropAnimationTime(), 6.0);
    form.controller.selectGameLength(1);
    QCOMPARE(form.settings.notesToBePlayed(), 50);
    // The lengths tested are 20, 50 and 100 for segments 0 to 2. Segment 3 must leave the 50 from
    // the previous choice in place.
    form.controller.selectGameLength(3);
    QCOMPARE(form.settings.notesToBePlayed(), 50);
}

// The switch disables reports, so it ends up opposite to the answer: No leaves it on and nothing
// is collected, Yes leaves it off and collection starts.
void TestSettingsController::consentAnswer_data()
{
    QTest::addColumn<bool>("consents");
    QTest::addColumn<bool>("switchOn");
    QTest::addColumn<bool>("collecting");

    QTest::newRow("No") << false << true << false;
    QTest::newRow("Yes") << true << false << true;
}

void TestSettingsController::consentAnswer()
{
    QFETCH(bool, consents);
    QFETCH(bool, switchOn);
    QFETCH(bool, collecting);

    Form form;
    // Disabling needs no question and takes effect at once.
    form.controller.setCrashReportsDisabled(true);
    QVERIFY(!form.controller.showCrashlyticsConsentAlert());
    QVERIFY(!form.crashReporter.collecting);

    // Enabling only raises the question. Collection must stay off until consentAnswered() receives
    // a Yes.
    form.controller.setCrashReportsDisabled(false);
    QVERIFY(form.controller.showCrashlyticsConsentAlert());
    QVERIFY(!form.crashReporter.collecting);
    form.controller.consentAnswered(consents);
    QVERIFY(!form.controller.showCrashlyticsConsentAlert());
    QCOMPARE(form.settings.isCrashlyticsDisabled(), switchOn);
    QCOMPARE(form.crashReporter.collecting, collecting);
    QCOMPARE(form.reread()->isCrashlyticsDisabled(), switchOn);
}

void TestSettingsController::reminderSwitchFollowsPermission_data()
{
    QTest::addColumn<bool>("granted");
    QTest::newRow("granted") << true;
    QTest::newRow("refused") << false;
}

void TestSettingsController::reminderSwitchFollowsPermission()
{
    QFETCH(bool, granted);

    Form form;
    form.presenter.granted = granted;
    form.controller.setRemindersEnabled(true);
    // The request goes out immediately, but its answer is still queued, so the outcome can be
    // checked only after answer().
    QCOMPARE(form.presenter.authorizationRequests, 1);
    Form::answer();
    QCOMPARE(form.settings.notificationsEnabled(), granted);
    QCOMPARE(form.pending().size(), granted ? 1 : 0);
    QCOMPARE(form.reread()->notificationsEnabled(), granted);

    form.controller.setRemindersEnabled(false);
    QVERIFY(form.pending().isEmpty());
    // Still 1, because turning reminders off asks for no permission.
    QCOMPARE(form.presenter.authorizationRequests, 1);

    // Turned on and off again before the desktop answers: nothing is scheduled.
    form.presenter.granted = true;
    form.controller.setRemindersEnabled(true);
    form.controller.setRemindersEnabled(false);
    Form::answer();
    QVERIFY(form.pending().isEmpty());
    QVERIFY(!form.settings.notificationsEnabled());

    // With the form closed the switch has no side effects.
    form.controller.formClosed();
    // Written straight to the settings, bypassing the controller's own switch call.
    form.settings.setNotificationsEnabled(true);
    Form::answer();
    // The two requests are the first turning on and the one that was withdrawn; the write with the
    // form closed added none.
    QCOMPARE(form.presenter.authorizationRequests, 2);
}

// After a refusal the two prompts differ: the start screen leaves the setting on with nothing
// scheduled, while the other prompt leaves it off. In the rows answered no, permission would be
// granted, so the empty schedule is due to the answer alone.
void TestSettingsController::reminderPrompts_data()
{
    QTest::addColumn<bool>("startScreen");
    QTest::addColumn<bool>("yes");
    QTest::addColumn<bool>("granted");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<int>("scheduled");

    QTest::newRow("start screen, yes, granted") << true << true << true << true << 1;
    QTest::newRow("start screen, yes, refused: the switch turns on all the same") << true << true << false << true << 0;
    QTest::newRow("start screen, no") << true << false << true << false << 0;
    QTest::newRow("elsewhere, yes, granted") << false << true << true << true << 1;
    QTest::newRow("elsewhere, yes, refused") << false << true << false << false << 0;
    QTest::newRow("elsewhere, no") << false << false << true << false << 0;
}

void TestSettingsController::reminderPrompts()
{
    QFETCH(bool, startScreen);
    QFETCH(bool, yes);
    QFETCH(bool, granted);
    QFETCH(bool, enabled);
    QFETCH(int, scheduled);

    Form form;
    // Closing the form keeps the switch's side effects out of the request count and the schedule
    // checked below.
    form.controller.formClosed();
    form.presenter.granted = granted;
    startScreen ? form.controller.startScreenPromptAnswered(yes) : form.controller.rootPromptAnswered(yes);
    // Asked once for good, before the desktop answers.
    QVERIFY(form.settings.hasShownNotificationPrompt());
    QCOMPARE(form.presenter.authorizationRequests, yes ? 1 : 0);
    Form::answer();
    // A second pass covers anything still queued after the first.
    Form::answer();
    QCOMPARE(form.settings.notificationsEnabled(), enabled);
    QCOMPARE(form.pending().size(), scheduled);
    QCOMPARE(form.reread()->hasShownNotificationPrompt(), true);
}

void TestSettingsController::supportAddressAndMail()
{
    Form withoutMail(false);
    // That mail stays unavailable cannot be awaited as a condition, so the lookup gets a fixed
    // time to finish before the check.
    QTest::qWait(100);
    QVERIFY(!withoutMail.controller.mailServicesAvailable());
    withoutMail.controller.copySupportAddress();
    QCOMPARE(withoutMail.clipboard, QStringList{MailView::supportAddress()});
    QVERIFY(withoutMail.controller.showAlert());
    QCOMPARE(withoutMail.controller.alertTitle(), QString());
    QCOMPARE(withoutMail.controller.alertMessage(), u"Email address copied to clipboard."_s);
    // Opened again, the form starts with no alert.
    withoutMail.controller.formOpened();
    QVERIFY(!withoutMail.controller.showAlert());

    // Asked off the main thread, the answer shows once it comes.
    Form withMail(true);
    // Runs the event loop and retries until the lookup has reported, failing only on timeout.
    QTRY_VERIFY(withMail.controller.mailServicesAvailable());
    withMail.controller.openMail();
    QVERIFY(withMail.controller.isShowingMailView());
    QCOMPARE(withMail.opened.size(), 1);
    QCOMPARE(withMail.opened[0].scheme(), u"mailto"_s);
    withMail.controller.closeMail();
    QVERIFY(!withMail.controller.isShowingMailView());
    // Closing must reach the mail view itself as well as the controller's own flag.
    QVERIFY(!withMail.mail.isShowing());
}

// Each control's write, read back as the next start of the game would.
void TestSettingsController::everyChangeIsStoredAtOnce()
{
    Form form;
    form.controller.selectGameLength(2);
    form.controller.selectGameSpeed(0);
    form.settings.setAmplitudeThreshold(0.17f);
    form.settings.setWillShowFlats(true);
    form.settings.setIsEbTuning(true);
    form.controller.setStringInPlay(0, false);
    // Flats are on at this point, yet the name read back below is the sharp F♯.
    form.controller.setNoteInPlay(u"G♭"_s, false);
    form.controller.setCrashReportsDisabled(true);
    // Written twice so that the read back shows the later value replacing the earlier one.
    form.settings.setHasSeenOnboarding(true);
    form.settings.setHasSeenOnboarding(false);

    // The form is still alive here, so the values must already be in the file and cannot depend on
    // a write made during its destruction.
    const auto next = form.reread();
    QCOMPARE(next->notesToBePlayed(), 100);
    QCOMPARE(next->noteDropFrequency(), 5.0);
    // QCOMPARE allows a small relative difference between floats, so rounding on the way through
    // the file does not fail the test.
    QCOMPARE(next->amplitudeThreshold(), 0.17f);
    QVERIFY(next->willShowFlats());
    QVERIFY(next->isEbTuning());
    QCOMPARE(next->guitarStringsToAvoidNames(), QStringList{u"Low E"_s});
    QCOMPARE(next->notesToAvoid(), QStringList{u"F♯"_s});
    QVERIFY(next->isCrashlyticsDisabled());
    QVERIFY(!next->hasSeenOnboarding());
}

// Runs the tests under a QCoreApplication, which provides the event queue they rely on without
// needing a display. The moc include follows because the Q_OBJECT class is defined in this source
// file and not in a header.
QTEST_GUILESS_MAIN(TestSettingsController)
#include "tst_settingscontroller.moc"
