#include "QuillmarkApp.h"

#include "KeyValueStore.h"
#include "LocalNotificationCenter.h"
#include "NotificationDelivery.h"

#include <QtQml/QQmlExtensionPlugin>

Q_IMPORT_QML_PLUGIN(TonewisePlugin)

using namespace Qt::StringLiterals;

QuillmarkApp::QuillmarkApp(int& argc, char** argv)
    : m_application(argc, argv)
    , m_delegate(KeyValueStore::shared())
{
    m_delegate.applicationDidFinishLaunching();
    m_notificationDelivery = std::make_unique<NotificationDelivery>(LocalNotificationCenter::shared());
    m_notificationDelivery->start();

    QObject::connect(&m_engine, &QQmlApplicationEngine::objectCreationFailed, &m_application,
                     [] { QCoreApplication::exit(EXIT_FAILURE); }, Qt::QueuedConnection);
    m_engine.load(QUrl(u"qrc:/qt/qml/Tonewise/root/Main.qml"_s));
}

QuillmarkApp::~QuillmarkApp() = default;

int QuillmarkApp::exec()
{
    return m_application.exec();
}
