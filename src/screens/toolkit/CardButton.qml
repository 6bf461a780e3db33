import QtQuick
import Tonewise

// A full-width pill button: white bold title on a palette colour.
Rectangle {
    id: button

    required property string title
    required property string colorName

    signal clicked()

    width: parent ? parent.width : implicitWidth
    implicitWidth: label.implicitWidth + 32
    implicitHeight: label.implicitHeight + 32
    radius: 30
    color: Colors.named(colorName, Colors.dark)
    opacity: tap.pressed ? 0.7 : 1.0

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
