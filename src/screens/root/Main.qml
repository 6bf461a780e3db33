import QtQuick
import QtQuick.Window
import Tonewise

Window {
    id: window

    required property MainViewModel viewModel
    required property SettingsController settingsController

    // A tablet-shaped window that fits the screen on a desktop; a phone's
    // whole screen elsewhere.
    readonly property real fittedHeight: Math.min(1180, Screen.desktopAvailableHeight * 0.9)

    width: Device.isTablet ? Math.round(fittedHeight * 0.7) : 400
    height: Device.isTablet ? Math.round(fittedHeight) : 800
    minimumWidth: 320
    minimumHeight: 480
    visible: true
    title: "Tonewise"
    color: Colors.background

    ContentView {
        anchors.fill: parent
        viewModel: window.viewModel
        settingsController: window.settingsController
    }
}
