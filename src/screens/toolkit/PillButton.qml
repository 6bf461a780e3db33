import QtQuick
import QtQuick.Layouts
import Tonewise

// A rounded button with a bold white title on a palette colour, at most
// `maxWidth` wide, over a soft shadow. While pressed it shrinks to
// `pressedScale` (or dims, when that is 1).
Item {
    id: button

    required property string title
    required property string colorName
    property real maxWidth: 250
    property real pressedScale: 1.0

    signal clicked()

    implicitWidth: Math.min(maxWidth, label.implicitWidth + 32)
    implicitHeight: label.implicitHeight + 32
    width: Math.min(maxWidth, parent ? parent.width : implicitWidth)
    height: implicitHeight
    Layout.minimumHeight: implicitHeight
    Layout.preferredHeight: implicitHeight
    scale: tap.pressed ? pressedScale : 1.0
    activeFocusOnTab: true

    Keys.onReturnPressed: button.clicked()
    Keys.onSpacePressed: button.clicked()

    SoftShadow {
        anchors.fill: parent
        radius: 30
    }

    Rectangle {
        anchors.fill: parent
        radius: 30
        color: Colors.named(button.colorName, Colors.dark)
        opacity: tap.pressed && button.pressedScale === 1.0 ? 0.7 : 1.0
        border.width: button.activeFocus ? 3 : 0
        border.color: Qt.rgba(1, 1, 1, 0.8)
    }

    Text {
        id: label

        anchors.centerIn: parent
        text: button.title
        color: "white"
        font.pixelSize: 25
        font.bold: true
    }

    TapHandler {
        id: tap

        onTapped: button.clicked()
    }
}
