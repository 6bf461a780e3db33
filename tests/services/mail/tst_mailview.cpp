/*
 * Tests MailView from the encoding of the support address to the result left when the sheet
 * closes. Most tests inject two functions, one naming the mail handler and one opening the URL, so
 * no mail program starts. The last ones use the real desktop lookup and steer it through
 * environment variables, temporary files and a fake xdg-mime. Along the normal path makeComposer
 * opens the URL, and composerClosed then publishes the result and hides the sheet.
 */
#include "MailView.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using namespace Qt::StringLiterals;

namespace {

// A MailView whose desktop has the given mailto handler and records what it opens.
struct Mail {
    // The opener captures this, so a Mail has to stay at the address where it was built. An
    // openError without a value means that opening succeeded.
    explicit Mail(QString handler = u"thunderbird.desktop"_s, std::optional<QString> openError = {})
        : view([handler] { return handler; },
               [this, openError](const QUrl& url) {
                   opened.append(url);
                   return openError;
               })
    {
        // The sheet must be showing first, or closing it would change nothing and emit no signal.
        view.setIsShowing(true);
    }

    // Declared before view so that it is built earlier and destroyed later than the view whose
    // opener appends to it.
    QList<QUrl> opened;
    MailView view;
};

} // namespace

class TestMailView : public QObject {
    Q_OBJECT

private slots:
    void supportMailUrl_data();
    void supportMailUrl();
    void closingTheSheetReportsTheResult_data();
    void closingTheSheetReportsTheResult();
    void errorWinsOverTheFinishResult();
    void handlerFromTheDesktopMimeDefaults();
    void presentingAsksTheDesktopOnce();
    void hungHandlerQueryIsEnded();
};

void TestMailView::supportMailUrl_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QByteArray>("encoded");

    QTest::newRow("plain") << u"help@tonewise.example"_s
                           << QByteArray("mailto:help@tonewise.example?subject=Tonewise%20Support");
    // The plus becomes %2B because a raw plus may be read as a space by form-style decoders.
    QTest::newRow("plus and dots") << u"first.last+tw@example.com"_s
                                   << QByteArray("mailto:first.last%2Btw@example.com?subject=Tonewise%20Support");
    // Nothing in the address can add recipients, headers or a body.
    QTest::newRow("headers in the address")
        << u"a@b.example?cc=x@evil.example&body=hi"_s
        << QByteArray("mailto:a@b.example%3Fcc%3Dx@evil.example%26body%3Dhi?subject=Tonewise%20Support");
    // In a mailto URL a raw comma separates recipients and a # starts a fragment, so both are
    // escaped while @ stays readable.
    QTest::newRow("comma, space, hash") << u"a@b.example, c@d.example#x"_s
                                        << QByteArray("mailto:a@b.example%2C%20c@d.example%23x?subject=Tonewise%20Support");
}

void TestMailView::supportMailUrl()
{
    QFETCH(QString, address);
    QFETCH(QByteArray, encoded);

    const QUrl url = MailView::supportMailUrl(address);
    QVERIFY(url.isValid());
    QCOMPARE(url.toEncoded(), encoded);
    // Decoding has to give back the input exactly, which shows that escaping loses nothing.
    QCOMPARE(url.path(QUrl::FullyDecoded), address);
    QCOMPARE(url.query(QUrl::FullyDecoded), u"subject=Tonewise Support"_s);
    QVERIFY(!MailView::supportAddress().isEmpty());
}

void TestMailView::closingTheSheetReportsTheResult_data()
{
    QTest::addColumn<QString>("handler");
    QTest::addColumn<QString>("openError");
    QTest::addColumn<bool>("composed");
    QTest::addColumn<int>("opens");
    QTest::addColumn<MailComposeResult>("result");

    // Without makeComposer nothing is opened, and closing counts as cancelled even though a
    // handler exists.
    QTest::newRow("closed unused") << u"thunderbird.desktop"_s << QString() << false << 0
                                   << MailComposeResult::cancelled;
    QTest::newRow("handed to the mail program") << u"thunderbird.desktop"_s << QString() << true << 1
                                                << MailComposeResult::saved;
    QTest::newRow("mail program would not start") << u"thunderbird.desktop"_s << u"No program"_s << true << 1
                                                  << MailComposeResult::failed;
    // With no handler makeComposer opens nothing, so the result is cancelled and not failed.
    QTest::newRow("no mail program: blank sheet") << QString() << QString() << true << 0
                                                  << MailComposeResult::cancelled;
}

void TestMailView::closingTheSheetReportsTheResult()
{
    QFETCH(QString, handler);
    QFETCH(QString, openError);
    QFETCH(bool, composed);
    QFETCH(int, opens);
    QFETCH(MailComposeResult, result);

    // The table uses an empty string for "no error", which becomes an empty optional here.
    Mail mail(handler, openError.isEmpty() ? std::nullopt : std::optional(openError));
    QCOMPARE(mail.view.canSendMail(), !handler.isEmpty());
    // Created after the helper has shown the sheet, so the spy counts only the change made by
    // closing.
    QSignalSpy showing(&mail.view, &MailView::isShowingChanged);
    if (composed)
        mail.view.makeComposer();
    QCOMPARE(mail.opened.size(), opens);
    if (opens)
        QCOMPARE(mail.opened.first(), MailView::supportMailUrl());
    // Holds in the failing row too: an open error is kept back until the sheet closes.
    QVERIFY(!mail.view.result());

    mail.view.composerClosed();
    QCOMPARE(mail.view.isShowing(), false);
    QCOMPARE(showing.size(), 1);
    QVERIFY(mail.view.result());
    QCOMPARE(mail.view.result()->result, result);
    QCOMPARE(mail.view.result()->isFailure(), !openError.isEmpty());
}

void TestMailView::errorWinsOverTheFinishResult()
{
    Mail mail;
    // The error turns even a reported "sent" into failed, and its text is kept in the result.
    mail.view.finish(MailComposeResult::sent, u"Outbox unavailable"_s);
    QCOMPARE(mail.view.result(), std::optional(MailViewResult{MailComposeResult::failed, u"Outbox unavailable"_s}));
    // The second round must replace the whole result, with no error text left from the first.
    mail.view.setIsShowing(true);
    mail.view.finish(MailComposeResult::cancelled, std::nullopt);
    QCOMPARE(mail.view.result(), std::optional(MailViewResult{MailComposeResult::cancelled, std::nullopt}));
    QVERIFY(!mail.view.isShowing());
}

void TestMailView::handlerFromTheDesktopMimeDefaults()
{
    QTemporaryDir config;
    QTemporaryDir data;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    qputenv("XDG_DATA_HOME", data.path().toLocal8Bit());
    // The system-wide search paths point to directories that do not exist, so handlers installed
    // on the machine cannot affect the lookup.
    qputenv("XDG_CONFIG_DIRS", config.filePath(u"none"_s).toLocal8Bit());
    qputenv("XDG_DATA_DIRS", data.filePath(u"none"_s).toLocal8Bit());
    // The desktop name can select desktop-specific default lists, so it is removed as well.
    qunsetenv("XDG_CURRENT_DESKTOP");
    qunsetenv("DESKTOP_SESSION");
    QVERIFY(MailView::mimeDefaultMailHandler().isEmpty());

    QVERIFY(QDir().mkpath(data.filePath(u"applications"_s)));
    QFile desktop(data.filePath(u"applications/fakemail.desktop"_s));
    QVERIFY(desktop.open(QIODevice::WriteOnly));
    desktop.write("[Desktop Entry]\nType=Application\nName=Fake Mail\nExec=true %u\n"
                  "MimeType=x-scheme-handler/mailto;\n");
    // Closing flushes the text to disk before the lookup reads it.
    desktop.close();
    QFile mimeapps(config.filePath(u"mimeapps.list"_s));
    QVERIFY(mimeapps.open(QIODevice::WriteOnly));
    mimeapps.write("[Default Applications]\nx-scheme-handler/mailto=fakemail.desktop\n");
    mimeapps.close();
    QCOMPARE(MailView::mimeDefaultMailHandler(), u"fakemail.desktop"_s);
    // A view built without injected functions has to find the handler through the same desktop
    // lookup.
    QVERIFY(MailView().canSendMail());
}

void TestMailView::presentingAsksTheDesktopOnce()
{
    int queries = 0;
    MailView view([&queries] {
                      ++queries;
                      return u"thunderbird.desktop"_s;
                  },
                  [](const QUrl&) { return std::optional<QString>(); });
    QVERIFY(view.canSendMail()); // the settings screen decides to offer mail
    view.makeComposer();          // the sheet is presented
    // Both calls need the handler, but the view keeps the first answer and does not query again.
    QCOMPARE(queries, 1);
}

namespace {

// Dead, or a zombie that nothing is left to reap.
bool isGone(qint64 pid)
{
    QFile status(u"/proc/%1/status"_s.arg(pid));
    // A process without a status file no longer exists.
    if (!status.open(QIODevice::ReadOnly))
        return true;
    // The leading line break ties the match to the start of the State field.
    return status.readAll().contains("\nState:\tZ");
}

} // namespace

// An xdg-mime that never answers, with a child of its own.
void TestMailView::hungHandlerQueryIsEnded()
{
    QTemporaryDir bin;
    QFile script(bin.filePath(u"xdg-mime"_s));
    QVERIFY(script.open(QIODevice::WriteOnly));
    // The script starts a long sleep, writes that child's process id beside itself and then waits,
    // so the query gets no reply.
    script.write("#!/bin/sh\nsleep 600 &\necho $! > \"$(dirname \"$0\")/child.pid\"\nwait\n");
    script.close();
    QVERIFY(script.setPermissions(script.permissions() | QFile::ExeOwner));
    const QByteArray path = qgetenv("PATH");
    // The temporary directory goes first in PATH so that this script is found before an installed
    // xdg-mime.
    qputenv("PATH", QFile::encodeName(bin.path()) + ":" + path);
    // The guard puts PATH back even when a failed QVERIFY returns early.
    auto restore = qScopeGuard([&] { qputenv("PATH", path); });

    // The lookup has to give up by itself and report no handler.
    QVERIFY(MailView::mimeDefaultMailHandler().isEmpty());
    QFile pidFile(bin.filePath(u"child.pid"_s));
    QVERIFY(pidFile.open(QIODevice::ReadOnly));
    const qint64 child = pidFile.readAll().trimmed().toLongLong();
    QVERIFY(child > 0);
    // Ending only the shell would leave the sleep running, so the child has to go too. The check
    // polls because a process may take a moment to disappear.
    QTRY_VERIFY(isGone(child));
}

QTEST_GUILESS_MAIN(TestMailView)
#include "tst_mailview.moc"
