#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

enum class MailComposeResult { cancelled, saved, sent, failed };

// What the composer reported when it finished: a finish result, or a failure
// with the error it gave.
struct MailViewResult {
    MailComposeResult result = MailComposeResult::cancelled;
    std::optional<QString> error;

    bool isFailure() const { return error.has_value(); }
    friend bool operator==(const MailViewResult&, const MailViewResult&) = default;
};

// The support mail sheet. The desktop has no composer to embed: the message is
// opened in the player's mail program through a mailto: URL, and the sheet
// reports when the player closes it.
class MailView : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isShowing READ isShowing WRITE setIsShowing NOTIFY isShowingChanged)

public:
    // The desktop id of the program registered for mailto:, empty when none.
    using HandlerQuery = std::function<QString()>;
    // Opens the URL; returns the error when it could not be handed on.
    using UrlOpener = std::function<std::optional<QString>(const QUrl& url)>;

    // Asks the desktop's MIME defaults and opens URLs with xdg-open.
    explicit MailView(QObject* parent = nullptr);
    MailView(HandlerQuery mailHandler, UrlOpener openUrl, QObject* parent = nullptr);

    // The deployment's support address.
    static QString supportAddress();
    // mailto: to `address` with the subject "Tonewise Support" and an empty
    // body; every part is percent-encoded, so the address cannot add headers.
    static QUrl supportMailUrl(const QString& address = supportAddress());
    // Empty as well when the desktop does not answer within the timeout; the
    // query and whatever it started are then ended.
    static QString mimeDefaultMailHandler();
    static constexpr int handlerQueryTimeoutMs = 2000;
    // How long an answer of canSendMail() is reused.
    static constexpr qint64 answerKeptMs = 30'000;

    Q_INVOKABLE bool canSendMail() const;
    // Asks the desktop on a worker thread, so that a slow answer never holds
    // up a screen. The answer is kept like a direct one and announced with
    // canSendMailAnswered; until then the last answer stands.
    void askCanSendMailInBackground();
    bool lastCanSendMailAnswer() const { return m_canSendMail; }

    // The sheet is presented: opens the message when mail can be sent.
    Q_INVOKABLE void makeComposer();
    // The player closed the sheet.
    Q_INVOKABLE void composerClosed();
    // The composer finished: the sheet closes and `result` is set; an error
    // wins over any finish result reported with it.
    void finish(MailComposeResult result, const std::optional<QString>& error);

    bool isShowing() const { return m_isShowing; }
    void setIsShowing(bool value);
    const std::optional<MailViewResult>& result() const { return m_result; }

signals:
    void isShowingChanged();
    void canSendMailAnswered(bool canSend);
    void finished();

private:
    void keepAnswer(bool canSend) const;

    HandlerQuery m_mailHandler;
    mutable QElapsedTimer m_lastAnswer;
    mutable bool m_canSendMail = false;
    UrlOpener m_openUrl;
    bool m_isShowing = false;
    bool m_opened = false;
    std::optional<QString> m_openError;
    std::optional<MailViewResult> m_result;
};
