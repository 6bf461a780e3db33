import QtQuick
import Tonewise

// 3, 2, 1 on a dark band across the screen, one number a second; then
// finished() (the root flow clears the countdown and the notes start).
Item {
    id: countdown

    // Shown from 3 each time it becomes active.
    property bool active: false
    property int countdownNumber: 3

    signal finished()

    onActiveChanged: if (active) sequence.restart(countdownNumber)
    Component.onCompleted: if (active) sequence.restart(countdownNumber)

    CountdownSequence {
        id: sequence

        onFinished: countdown.finished()
    }

    Item {
        anchors.fill: parent
        opacity: sequence.number >= 1 ? 1 : 0

        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width
            height: 125
            color: Qt.rgba(0, 0, 0, 0.8)
        }

        Text {
            objectName: "countdownNumber"
            anchors.centerIn: parent
            text: sequence.number >= 1 ? sequence.number : ""
            color: "white"
            font.pixelSize: 70
            font.bold: true
        }
    }
}
