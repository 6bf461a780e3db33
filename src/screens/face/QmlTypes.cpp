/*
 * Gives QML its singletons as pointers to objects that C++ keeps.
 */
#include "QmlTypes.h"

#include <QJSEngine>

namespace {

template <typename T>
T* keptByCpp(T& instance, QJSEngine* js)
{
    // Otherwise the engine would take over a singleton from create() and could delete an object
    // that C++ still uses.
    js->setObjectOwnership(&instance, QJSEngine::CppOwnership);
    return &instance;
}

} // namespace

GameSettings* GameSettingsForeign::create(QQmlEngine*, QJSEngine* js)
{
    return keptByCpp(GameSettings::shared(), js);
}

NotificationManager* NotificationManagerForeign::create(QQmlEngine*, QJSEngine* js)
{
    return keptByCpp(NotificationManager::shared(), js);
}

DeviceProfile* DeviceProfileForeign::create(QQmlEngine*, QJSEngine* js)
{
    static DeviceProfile device;
    return keptByCpp(device, js);
}
