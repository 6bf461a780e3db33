import QtQuick
import QtQuick.Window
import Tonewise

Window {
    id: window

    required property MainViewModel viewModel

    width: 400
    height: 800
    minimumWidth: 320
    minimumHeight: 480
    visible: true
    title: "Tonewise"
    color: Colors.background

    ContentView {
        anchors.fill: parent
        viewModel: window.viewModel
    }
}
