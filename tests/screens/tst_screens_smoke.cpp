/*
 * Starts the QML root in a real engine and requires a single root object, a window with the
 * expected title that gets exposed on screen.
 */
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTest>
#include <QtQml/QQmlExtensionPlugin>

Q_IMPORT_QML_PLUGIN(TonewisePlugin)

using namespace Qt::StringLiterals;

// Loads the application's root the way main() does and fails on any QML warning.
class TestScreensSmoke : public QObject {
    Q_OBJECT

private slots:
    void rootLoadsWithoutWarnings()
    {
        // Set before the engine exists, so that messages from loading count too; the pattern
        // matches any text.
        QTest::failOnWarning(QRegularExpression(u".*"_s));
        QQmlApplicationEngine engine;
        engine.load(QUrl(u"qrc:/qt/qml/Tonewise/root/Main.qml"_s));
        QCOMPARE(engine.rootObjects().size(), 1);
        auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
        QVERIFY(window);
        QCOMPARE(window->title(), u"Tonewise"_s);
        QVERIFY(QTest::qWaitForWindowExposed(window));
    }
};

QTEST_MAIN(TestScreensSmoke)
#include "tst_screens_smoke.moc"
