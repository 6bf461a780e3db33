/*
 * Turns input from a settings form into checked writes to GameSettings and passes the settings'
 * change signals on as its own. Selected rows and in-play lists are worked out from the settings
 * on each read, while the state of the alerts, sheets and mail button is held in members. A change
 * that would leave no string or no note in play is refused with an alert. Permission answers
 * arrive through callbacks that first check that this object still exists. The reminder rule acts
 * only between formOpened and formClosed.
 */
#include "SettingsController.h"

#include "GameSettings.h"
#include "GuitarString.h"
#include "MailView.h"
#include "NoteNames.h"
#include "NotificationManager.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// One selectable speed: the label is shown and the seconds are stored as the drop frequency, so a
// larger number means a slower game.
struct Speed {
    QString label;
    double seconds;
};

// Labels, options, selection and lookup share the row order of this table: index 2 is Medium and
// 3.0 seconds in each of them.
const QList<Speed>& speeds()
{
    static const QList<Speed> table{
        {u"Slowest"_s, 5.0}, {u"Slow"_s, 4.0}, {u"Medium"_s, 3.0}, {u"Fast"_s, 2.0}, {u"Fastest"_s, 1.5},
    };
    return table;
}

// A name without an entry in the map comes back unchanged, unknown text included, so the caller
// has to check the result.
QString sharpForm(const QString& name)
{
    return flatToSharp().value(name, name);
}

} // namespace

SettingsController::SettingsController(const Services& services, QObject* parent)
    : QObject(parent)
    , m_settings(services.settings)
    , m_notifications(services.notifications)
    , m_consent(services.settings, services.crashReporter)
    , m_mail(services.mail)
    , m_copyToClipboard(services.copyToClipboard)
{
    connect(&m_settings, &GameSettings::guitarStringsToAvoidChanged, this, &SettingsController::stringsInPlayChanged);
    connect(&m_settings, &GameSettings::notesToAvoidChanged, this, &SettingsController::notesInPlayChanged);
    // Switching between flats and sharps changes the text of the note rows, and noteNames shares
    // its notify signal with notesInPlay.
    connect(&m_settings, &GameSettings::willShowFlatsChanged, this, &SettingsController::notesInPlayChanged);
    connect(&m_settings, &GameSettings::notesToBePlayedChanged, this, &SettingsController::selectedGameLengthChanged);
    connect(&m_settings, &GameSettings::noteDropFrequencyChanged, this, &SettingsController::selectedGameSpeedChanged);
    connect(&m_settings, &GameSettings::notificationsEnabledChanged, this, &SettingsController::remindersSwitchChanged);
    // An answer that comes after the form has closed is dropped; formOpened reads the last answer
    // for itself.
    connect(&m_mail, &MailView::canSendMailAnswered, this, [this](bool canSend) {
        if (m_formShown && canSend != m_mailServicesAvailable) {
            m_mailServicesAvailable = canSend;
            emit mailServicesAvailableChanged();
        }
    });
    // The mail view can stop showing by itself, and the form's flag then has to follow. Only the
    // closing is handled, since openMail raises the flag.
    connect(&m_mail, &MailView::isShowingChanged, this, [this] {
        if (!m_mail.isShowing())
            setIsShowingMailView(false);
    });
}

void SettingsController::formOpened()
{
    setShowAlert(false);
    m_alertTitle.clear();
    m_alertMessage.clear();
    setShowCrashlyticsConsentAlert(false);
    setIsShowingMailView(false);
    setShowingAchievements(false);
    // The last answer now, a fresh one when the desktop has given it.
    m_mailServicesAvailable = m_mail.lastCanSendMailAnswer();
    emit mailServicesAvailableChanged();
    m_mail.askCanSendMailInBackground();
    // The present value becomes the baseline, so opening the form with reminders already on does
    // not ask for permission again.
    m_remindersSeen = m_settings.notificationsEnabled();
    m_formShown = true;
}

void SettingsController::formClosed()
{
    m_formShown = false;
}

// The settings keep the strings to avoid, so putting a string in play removes it from that list
// and taking it out appends it.
void SettingsController::setStringInPlay(int index, bool inPlay)
{
    if (index < 0 || index >= int(allGuitarStrings.size()))
        return;
    const GuitarString string = allGuitarStrings[std::size_t(index)];
    QList<GuitarString> avoided = m_settings.guitarStringsToAvoid();
    if (inPlay) {
        avoided.removeAll(string);
        m_settings.setGuitarStringsToAvoid(avoided);
        return;
    }
    // Looks for a string other than this one that is not avoided. With five of the six avoided,
    // switching off the last one finds none and is refused.
    const bool anotherInPlay = std::any_of(allGuitarStrings.cbegin(), allGuitarStrings.cend(),
                                           [&](GuitarString s) { return s != string && !avoided.contains(s); });
    if (!anotherInPlay) {
        refuse(lastStringMessage);
        // Nothing was stored, but the control may already show the new state; the signal makes it
        // read the real one again.
        emit stringsInPlayChanged();
        return;
    }
    avoided.append(string);
    m_settings.setGuitarStringsToAvoid(avoided);
}

void SettingsController::setNoteInPlay(const QString& shownName, bool inPlay)
{
    // Converted first, because both the chromatic list and the avoided list are searched by sharp
    // name.
    const QString name = sharpForm(shownName);
    if (!std::count(chromaticSharpNames().cbegin(), chromaticSharpNames().cend(), name))
        return;
    QStringList avoided = m_settings.notesToAvoid();
    if (inPlay) {
        avoided.removeAll(name);
        m_settings.setNotesToAvoid(avoided);
        return;
    }
    const bool anotherInPlay = std::any_of(chromaticSharpNames().cbegin(), chromaticSharpNames().cend(),
                                           [&](const QString& n) { return n != name && !avoided.contains(n); });
    if (!anotherInPlay) {
        refuse(lastNoteMessage);
        emit notesInPlayChanged();
        return;
    }
    avoided.append(name);
    m_settings.setNotesToAvoid(avoided);
}

void SettingsController::selectGameLength(int index)
{
    // An index outside the list, such as the -1 that stands for no matching row, leaves the
    // setting as it was.
    if (index >= 0 && index < gameLengthOptions().size())
        m_settings.setNotesToBePlayed(gameLengthOptions()[index]);
}

void SettingsController::selectGameSpeed(int index)
{
    if (index >= 0 && index < speeds().size())
        m_settings.setNoteDropFrequency(speeds()[index].seconds);
}

void SettingsController::setRemindersEnabled(bool enabled)
{
    // Only the setting is written here; asking for permission, scheduling and cancelling follow
    // from its change signal in remindersSwitchChanged.
    m_settings.setNotificationsEnabled(enabled);
}

// Runs on every real change of the switch while the form is shown, also when
// a refused permission turns it back off.
void SettingsController::remindersSwitchChanged()
{
    const bool enabled = m_settings.notificationsEnabled();
    if (!m_formShown || enabled == m_remindersSeen)
        return;
    // Recorded before permission is requested, because a refusal sets the switch back to false and
    // leads into this function again. That pass must see true as the last value, or it would
    // return early and not cancel the reminder.
    m_remindersSeen = enabled;
    if (!enabled) {
        m_notifications.cancelDailyReminder();
        return;
    }
    // The answer may come after this object is destroyed; the QPointer is then null and the
    // callback does nothing.
    m_notifications.requestReminderPermission([self = QPointer(this)](bool granted) {
        if (!self)
            return;
        if (!granted) {
            self->m_settings.setNotificationsEnabled(false);
            return;
        }
        // The player may have turned the switch off while the desktop was asked.
        if (self->m_settings.notificationsEnabled())
            self->m_notifications.scheduleDailyReminder();
    });
}

void SettingsController::setCrashReportsDisabled(bool disabled)
{
    // The consent object decides whether the change needs a question, and the player's reply
    // returns to it through consentAnswered.
    if (m_consent.crashReportsSwitchChanged(disabled))
        setShowCrashlyticsConsentAlert(true);
}

void SettingsController::consentAnswered(bool consents)
{
    setShowCrashlyticsConsentAlert(false);
    m_consent.consentAnswered(consents);
}

void SettingsController::copySupportAddress()
{
    // Calling an empty std::function throws, hence the test.
    if (m_copyToClipboard)
        m_copyToClipboard(supportAddress());
    raiseAlert(QString(), copiedMessage);
}

void SettingsController::openMail()
{
    // The flag goes up before the mail view starts. If the view stops showing during the calls
    // below, the handler set in the constructor can still lower the flag; raised last, it would
    // stay up.
    setIsShowingMailView(true);
    m_mail.setIsShowing(true);
    m_mail.makeComposer();
}

void SettingsController::closeMail()
{
    // When the view has already ended by itself, only the flag is left to lower, and the setter
    // ignores a value that is already set.
    if (m_mail.isShowing())
        m_mail.composerClosed();
    setIsShowingMailView(false);
}

void SettingsController::startScreenPromptAnswered(bool yes)
{
    if (yes) {
        m_notifications.requestReminderPermission([self = QPointer(this)](bool granted) {
            if (!self)
                return;
            if (granted)
                self->m_notifications.scheduleDailyReminder();
            // Runs whether or not permission was granted, on a later turn of the event loop
            // instead of inside the callback. With self as the context object, the call is dropped
            // if the controller is destroyed first.
            QTimer::singleShot(0, self, [self] { self->m_settings.setNotificationsEnabled(true); });
        });
    }
    // Stored for both answers at once, without waiting for the permission result.
    m_settings.setHasShownNotificationPrompt(true);
}

void SettingsController::rootPromptAnswered(bool yes)
{
    if (yes) {
        m_notifications.requestReminderPermission([self = QPointer(this)](bool granted) {
            // A refusal leaves the reminder switch as it was.
            if (!self || !granted)
                return;
            self->m_notifications.scheduleDailyReminder();
            self->m_settings.setNotificationsEnabled(true);
        });
    }
    m_settings.setHasShownNotificationPrompt(true);
}

void SettingsController::refuse(const QString& message)
{
    raiseAlert(refusedTitle, message);
}

void SettingsController::raiseAlert(const QString& title, const QString& message)
{
    // The texts are set before the signal, because title, message and visibility share
    // showAlertChanged and are read again when it fires.
    m_alertTitle = title;
    m_alertMessage = message;
    setShowAlert(true);
}

void SettingsController::setShowAlert(bool value)
{
    // There is no test for an equal value, so a second alert raised while one is showing still
    // gets its new text across.
    m_showAlert = value;
    emit showAlertChanged();
}

void SettingsController::setShowCrashlyticsConsentAlert(bool value)
{
    m_showConsentAlert = value;
    emit showCrashlyticsConsentAlertChanged();
}

void SettingsController::setIsShowingMailView(bool value)
{
    if (m_isShowingMailView == value)
        return;
    m_isShowingMailView = value;
    emit isShowingMailViewChanged();
}

void SettingsController::setShowingAchievements(bool value)
{
    m_showingAchievements = value;
    emit showingAchievementsChanged();
}

QString SettingsController::supportAddress() const
{
    return MailView::supportAddress();
}

const QList<qint64>& SettingsController::gameLengthOptions()
{
    static const QList<qint64> options{20, 50, 100};
    return options;
}

const QList<double>& SettingsController::gameSpeedOptions()
{
    // Built once, on first use, from the speed table, which keeps the values in step with the
    // labels.
    static const QList<double> options = [] {
        QList<double> seconds;
        for (const Speed& speed : speeds())
            seconds.append(speed.seconds);
        return seconds;
    }();
    return options;
}

QStringList SettingsController::gameLengthLabels()
{
    QStringList labels;
    for (const qint64 length : gameLengthOptions())
        labels.append(QString::number(length));
    return labels;
}

QStringList SettingsController::gameSpeedLabels()
{
    QStringList labels;
    for (const Speed& speed : speeds())
        labels.append(speed.label);
    return labels;
}

int SettingsController::selectedGameLength() const
{
    // A stored 50 gives row 1; a length that is not among the options gives -1.
    return int(gameLengthOptions().indexOf(m_settings.notesToBePlayed()));
}

int SettingsController::selectedGameSpeed() const
{
    const double stored = m_settings.noteDropFrequency();
    // The stored double is compared with a small tolerance, not for exact equality: 2.0 gives row
    // 3, while 2.5 matches nothing and gives -1.
    const auto found = std::find_if(speeds().cbegin(), speeds().cend(),
                                    [stored](const Speed& speed) { return std::abs(speed.seconds - stored) < 1e-9; });
    return found == speeds().cend() ? -1 : int(found - speeds().cbegin());
}

QStringList SettingsController::stringNames()
{
    QStringList names;
    for (const GuitarString string : allGuitarStrings)
        names.append(rawValue(string));
    return names;
}

QList<bool> SettingsController::stringsInPlay() const
{
    QList<bool> inPlay;
    // One flag for each string in the order of allGuitarStrings, so positions agree with
    // stringNames and with the index setStringInPlay takes.
    for (const GuitarString string : allGuitarStrings)
        inPlay.append(!m_settings.guitarStringsToAvoid().contains(string));
    return inPlay;
}

QStringList SettingsController::noteNames() const
{
    // Rows are paired by position with notesInPlay, which walks the sharp names even when flats
    // are shown, so both chromatic lists must keep the same order.
    const auto& names = m_settings.willShowFlats() ? chromaticFlatNames() : chromaticSharpNames();
    return QStringList(names.cbegin(), names.cend());
}

QList<bool> SettingsController::notesInPlay() const
{
    QList<bool> inPlay;
    // Looked up by sharp name whatever spelling is shown, because setNoteInPlay stores avoided
    // notes that way.
    for (const QString& name : chromaticSharpNames())
        inPlay.append(!m_settings.notesToAvoid().contains(name));
    return inPlay;
}
