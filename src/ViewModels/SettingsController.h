#pragma once

#include "CrashReportConsent.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class CrashReporter;
class GameSettings;
class MailView;
class NotificationManager;

// The rules behind the settings form and the reminder prompts: at least one
// string and one note stay in play, the reminder switch follows the desktop's
// permission, the crash-report switch asks for consent, and the support
// address can be copied. The form's own alerts and sheets are published here
// so that the rules can raise them. Main thread only; permission answers
// arrive there too.
class SettingsController : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool showAlert READ showAlert WRITE setShowAlert NOTIFY showAlertChanged)
    Q_PROPERTY(QString alertTitle READ alertTitle NOTIFY showAlertChanged)
    Q_PROPERTY(QString alertMessage READ alertMessage NOTIFY showAlertChanged)
    Q_PROPERTY(bool showCrashlyticsConsentAlert READ showCrashlyticsConsentAlert WRITE setShowCrashlyticsConsentAlert
                   NOTIFY showCrashlyticsConsentAlertChanged)
    Q_PROPERTY(bool isShowingMailView READ isShowingMailView WRITE setIsShowingMailView NOTIFY isShowingMailViewChanged)
    Q_PROPERTY(bool mailServicesAvailable READ mailServicesAvailable NOTIFY mailServicesAvailableChanged)
    Q_PROPERTY(bool showingAchievements READ showingAchievements WRITE setShowingAchievements NOTIFY showingAchievementsChanged)
    Q_PROPERTY(QString supportAddress READ supportAddress CONSTANT)

    // The rows of the form, in order.
    Q_PROPERTY(QStringList gameLengthLabels READ gameLengthLabels CONSTANT)
    Q_PROPERTY(QStringList gameSpeedLabels READ gameSpeedLabels CONSTANT)
    Q_PROPERTY(int selectedGameLength READ selectedGameLength NOTIFY selectedGameLengthChanged)
    Q_PROPERTY(int selectedGameSpeed READ selectedGameSpeed NOTIFY selectedGameSpeedChanged)
    Q_PROPERTY(QStringList stringNames READ stringNames CONSTANT)
    Q_PROPERTY(QList<bool> stringsInPlay READ stringsInPlay NOTIFY stringsInPlayChanged)
    Q_PROPERTY(QStringList noteNames READ noteNames NOTIFY notesInPlayChanged)
    Q_PROPERTY(QList<bool> notesInPlay READ notesInPlay NOTIFY notesInPlayChanged)

public:
    struct Services {
        GameSettings& settings;
        NotificationManager& notifications;
        CrashReporter& crashReporter;
        MailView& mail;
        std::function<void(const QString& text)> copyToClipboard;
    };

    static inline const QString refusedTitle = QStringLiteral("Action not allowed");
    static inline const QString lastStringMessage = QStringLiteral("At least one string must be selected.");
    static inline const QString lastNoteMessage = QStringLiteral("At least one note must be selected.");
    static inline const QString copiedMessage = QStringLiteral("Email address copied to clipboard.");

    explicit SettingsController(const Services& services, QObject* parent = nullptr);

    // The form is presented: its own state starts afresh and the desktop is
    // asked again, off the main thread, whether mail can be sent. While it is shown, every change of the
    // reminder switch runs the reminder rule.
    Q_INVOKABLE void formOpened();
    Q_INVOKABLE void formClosed();
    bool isFormShown() const { return m_formShown; }

    // Index 0..5, low E to high E.
    Q_INVOKABLE void setStringInPlay(int index, bool inPlay);
    // A name as shown (either spelling); avoided notes are kept by their sharp name.
    Q_INVOKABLE void setNoteInPlay(const QString& shownName, bool inPlay);
    Q_INVOKABLE void selectGameLength(int index);
    Q_INVOKABLE void selectGameSpeed(int index);
    Q_INVOKABLE void setRemindersEnabled(bool enabled);
    Q_INVOKABLE void setCrashReportsDisabled(bool disabled);
    Q_INVOKABLE void consentAnswered(bool consents);
    Q_INVOKABLE void copySupportAddress();
    // "Email Support": the mail sheet opens and hands the message to the
    // player's mail program; closing the sheet ends it.
    Q_INVOKABLE void openMail();
    Q_INVOKABLE void closeMail();

    // The daily reminder question over the start screen: "Yes" leaves the
    // switch on whatever the desktop answers. Asked elsewhere, the switch is
    // turned on only when permission is granted. Either answer ends the
    // question for good.
    Q_INVOKABLE void startScreenPromptAnswered(bool yes);
    Q_INVOKABLE void rootPromptAnswered(bool yes);

    bool showAlert() const { return m_showAlert; }
    void setShowAlert(bool value);
    QString alertTitle() const { return m_alertTitle; }
    QString alertMessage() const { return m_alertMessage; }
    bool showCrashlyticsConsentAlert() const { return m_showConsentAlert; }
    void setShowCrashlyticsConsentAlert(bool value);
    bool isShowingMailView() const { return m_isShowingMailView; }
    void setIsShowingMailView(bool value);
    bool mailServicesAvailable() const { return m_mailServicesAvailable; }
    bool showingAchievements() const { return m_showingAchievements; }
    void setShowingAchievements(bool value);
    QString supportAddress() const;

    static QStringList gameLengthLabels();
    static QStringList gameSpeedLabels();
    static const QList<qint64>& gameLengthOptions();
    static const QList<double>& gameSpeedOptions();
    int selectedGameLength() const;
    int selectedGameSpeed() const;
    static QStringList stringNames();
    QList<bool> stringsInPlay() const;
    QStringList noteNames() const;
    QList<bool> notesInPlay() const;

signals:
    void showAlertChanged();
    void showCrashlyticsConsentAlertChanged();
    void isShowingMailViewChanged();
    void mailServicesAvailableChanged();
    void showingAchievementsChanged();
    void selectedGameLengthChanged();
    void selectedGameSpeedChanged();
    void stringsInPlayChanged();
    void notesInPlayChanged();

private:
    void refuse(const QString& message);
    void raiseAlert(const QString& title, const QString& message);
    void remindersSwitchChanged();

    GameSettings& m_settings;
    NotificationManager& m_notifications;
    CrashReportConsent m_consent;
    MailView& m_mail;
    std::function<void(const QString&)> m_copyToClipboard;

    bool m_formShown = false;
    bool m_remindersSeen = false;
    bool m_showAlert = false;
    QString m_alertTitle;
    QString m_alertMessage;
    bool m_showConsentAlert = false;
    bool m_isShowingMailView = false;
    bool m_mailServicesAvailable = false;
    bool m_showingAchievements = false;
};
