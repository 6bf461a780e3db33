#include "MailView.h"

#include <QProcess>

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
    query.start(u"xdg-mime"_s, {u"query"_s, u"default"_s, u"x-scheme-handler/mailto"_s});
    if (!query.waitForFinished(5'000) || query.exitStatus() != QProcess::NormalExit || query.exitCode() != 0) {
        query.kill();
        return {};
    }
    return QString::fromLocal8Bit(query.readAllStandardOutput()).trimmed();
}

bool MailView::canSendMail() const
{
    return !m_mailHandler().isEmpty();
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
