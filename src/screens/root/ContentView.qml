pragma ComponentBehavior: Bound

import QtQuick
import Tonewise

// The root screen. It keeps the one view-model for its life; the screens it
// selects between come on top of this frame.
Item {
    id: root

    required property MainViewModel viewModel

    // The start task: ask for the microphone once the window has drawn its
    // first frame, so that nothing delays it.
    Connections {
        target: root.Window.window
        enabled: !startTask.done
        function onFrameSwapped() { startTask.run() }
    }

    QtObject {
        id: startTask

        property bool done: false

        function run() {
            done = true
            root.viewModel.requestMicrophoneAccess()
        }
    }

    Column {
        anchors.centerIn: parent
        spacing: 24

        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Tonewise"
            color: "white"
            font.pixelSize: Device.isTablet ? 56 : 40
            font.bold: true
        }

        Text {
            objectName: "playedNote"
            anchors.horizontalCenter: parent.horizontalCenter
            text: root.viewModel.playedNote
            color: Colors.named(root.viewModel.playedNoteColor, Colors.dark)
            font.pixelSize: 100
            font.bold: true
        }
    }
}
