/*
 * Brings the application up in a fixed order and runs its event loop. The Qt application object
 * exists before all else, then come the launch, the reminder delivery, the object graph and the
 * root screen built on the graph's view-models. Once a window exists, its scene phases are passed
 * on to the MainViewModel.
 */
#include "QuillmarkApp.h"

#include "KeyValueStore.h"
#include "LocalNotificationCenter.h"
#include "NotificationDelivery.h"
#include "MainViewModel.h"
#include "RootScreen.h"
#include "ScenePhase.h"

#include <QQuickWindow>
#include <QtQml/QQmlExtensionPlugin>

// A statically linked QML plugin has to be imported by name, or its types are not registered with
// the engine.
Q_IMPORT_QML_PLUGIN(TonewisePlugin)

QuillmarkApp::QuillmarkApp(int& argc, char** argv)
    : QuillmarkApp(argc, argv, AppGraph::Replacements())
{
}

// Qt keeps referring to argc and argv, so both must stay valid as long as this object lives.
QuillmarkApp::QuillmarkApp(int& argc, char** argv, const AppGraph::Replacements& replacements)
    : m_application(argc, argv)
    , m_delegate(KeyValueStore::shared())
{
    // The launch comes first: crash collection follows the stored consent
    // before anything else can fail.
    m_delegate.applicationDidFinishLaunching();
    m_notificationDelivery = std::make_unique<NotificationDelivery>(LocalNotificationCenter::shared());
    m_notificationDelivery->start();

    m_graph = std::make_unique<AppGraph>(replacements);
    // Connected before loading so that a failure is not missed, and queued because exit() has no
    // effect until the event loop runs.
    QObject::connect(&m_engine, &QQmlApplicationEngine::objectCreationFailed, &m_application,
                     [] { QCoreApplication::exit(EXIT_FAILURE); }, Qt::QueuedConnection);
    loadRootScreen(m_engine, m_graph->viewModel(), m_graph->settingsController());
    if (QQuickWindow* shown = window()) {
        auto* scenePhase = new ScenePhaseWatcher(*shown, shown);
        QObject::connect(scenePhase, &ScenePhaseWatcher::phaseChanged, &m_graph->viewModel(),
                         &MainViewModel::scenePhaseChanged);
    }
}

QuillmarkApp::~QuillmarkApp() = default;

int QuillmarkApp::exec()
{
    return m_application.exec();
}

QQuickWindow* QuillmarkApp::window() const
{
    // Null also when the root object is not a window.
    const auto roots = m_engine.rootObjects();
    return roots.isEmpty() ? nullptr : qobject_cast<QQuickWindow*>(roots.constFirst());
}
