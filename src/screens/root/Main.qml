import QtQuick
import QtQuick.Window

Window {
    width: 400
    height: 800
    visible: true
    title: "Tonewise"

    ContentView {
        anchors.fill: parent
    }
}
