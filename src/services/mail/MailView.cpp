#include "MailView.h"

#include <QCoreApplication>
#include <QPointer>
#include <QProcess>
#include <QThreadPool>

#ifdef Q_OS_UNIX
#include <csignal>
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

namespace {

std::optional<QString> openWithXdgOpen(const QUrl& url)
{
    if (QProcess::startDetached(u"xdg-open"_s, {url.toString(QUrl::FullyEncoded)}))
        return std::nullopt;
    return u"No program could be started to open %1"_s.arg(url.scheme());
}

} // namespace

MailView::MailView(QObject* parent)
    : MailView(&MailView::mimeDefaultMailHandler, &openWithXdgOpen, parent)
{
}

MailView::MailView(HandlerQuery mailHandler, UrlOpener openUrl, QObject* parent)
    : QObject(parent)
    , m_mailHandler(std::move(mailHandler))
    , m_openUrl(std::move(openUrl))
{
}

QString MailView::supportAddress()
{
    return QStringLiteral(TONEWISE_SUPPORT_EMAIL);
}

QUrl MailView::supportMailUrl(const QString& address)
{
    const QByteArray encoded = "mailto:" + QUrl::toPercentEncoding(address, "@") + "?subject="
        + QUrl::toPercentEncoding(u"Tonewise Support"_s);
    return QUrl::fromEncoded(encoded, QUrl::StrictMode);
}

QString MailView::mimeDefaultMailHandler()
{
    QProcess query;
#ifdef Q_OS_UNIX
    // A group of its own: xdg-mime is a script, and what it starts must go
    // with it when it does not answer.
    query.setChildProcessModifier([] { ::setpgid(0, 0); });
#endif
    query.start(u"xdg-mime"_s, {u"query"_s, u"default"_s, u"x-scheme-handler/mailto"_s});
    if (!query.waitForFinished(handlerQueryTimeoutMs) || query.exitStatus() != QProcess::NormalExit
        || query.exitCode() != 0) {
#ifdef Q_OS_UNIX
        if (const qint64 pid = query.processId(); pid > 0)
            ::kill(-static_cast<pid_t>(pid), SIGKILL);
#endif
        query.kill();
        query.waitForFinished(1000);
        return {};
    }
    return QString::fromLocal8Bit(query.readAllStandardOutput()).trimmed();
}

bool MailView::canSendMail() const
{
    // One question per sheet: asked when mail is offered and again when the
    // composer is made, the desktop is asked only once.
    if (!m_lastAnswer.isValid() || m_lastAnswer.hasExpired(answerKeptMs))
        keepAnswer(!m_mailHandler().isEmpty());
    return m_canSendMail;
}

void MailView::keepAnswer(bool canSend) const
{
    m_canSendMail = canSend;
    m_lastAnswer.start();
}

void MailView::askCanSendMailInBackground()
{
    QThreadPool::globalInstance()->start([self = QPointer(this), query = m_mailHandler] {
        const bool canSend = !query().isEmpty();
        // The view is only touched on its own thread, where it may be gone.
        QMetaObject::invokeMethod(QCoreApplication::instance(), [self, canSend] {
            if (!self)
                return;
            self->keepAnswer(canSend);
            emit self->canSendMailAnswered(canSend);
        }, Qt::QueuedConnection);
    });
}

void MailView::makeComposer()
{
    if (!canSendMail())
        return;
    m_openError = m_openUrl(supportMailUrl());
    m_opened = !m_openError;
}

void MailView::composerClosed()
{
    // Handed to the mail program, the message waits there as a draft; what the
    // player does with it is not reported back.
    finish(m_opened ? MailComposeResult::saved : MailComposeResult::cancelled, m_openError);
}

void MailView::finish(MailComposeResult result, const std::optional<QString>& error)
{
    setIsShowing(false);
    m_result = error ? MailViewResult{MailComposeResult::failed, error} : MailViewResult{result, std::nullopt};
    m_opened = false;
    m_openError.reset();
    emit finished();
}

void MailView::setIsShowing(bool value)
{
    m_isShowing = value;
    emit isShowingChanged();
}
