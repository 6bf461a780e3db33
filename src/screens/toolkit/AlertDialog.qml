import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Tonewise

// A modal alert in the middle of the window: a bold title, a message and one
// or two buttons side by side. The accept button comes first; the reject
// button, when there is one, is also what Escape chooses.
Dialog {
    id: alert

    property string message
    property string acceptText: "OK"
    property string rejectText: ""
    property bool acceptIsDestructive: false

    parent: T.Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(parent ? parent.width - 48 : 320, 360)
    modal: true
    closePolicy: Popup.CloseOnEscape
    padding: 0
    topPadding: 0

    T.Overlay.modal: Rectangle {
        color: Qt.rgba(0, 0, 0, 0.4)
    }

    background: Rectangle {
        radius: 20
        color: Colors.dark ? "#2c2c2e" : "white"
        border.width: Colors.dark ? 1 : 0
        border.color: Qt.rgba(1, 1, 1, 0.12)
    }

    header: null

    contentItem: Column {
        topPadding: 22
        bottomPadding: 18
        spacing: 8

        Text {
            x: 20
            width: parent.width - 40
            visible: alert.title.length > 0
            text: alert.title
            color: Colors.foreground
            font.pixelSize: 19
            font.bold: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }

        Text {
            objectName: "alertMessage"
            x: 20
            width: parent.width - 40
            visible: alert.message.length > 0
            text: alert.message
            color: Colors.foreground
            font.pixelSize: 16
            lineHeight: 1.15
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
    }

    footer: Item {
        implicitHeight: 52

        Rectangle {
            width: parent.width
            height: 1
            color: Colors.gray
            opacity: 0.3
        }

        Row {
            anchors.fill: parent
            anchors.topMargin: 1

            AlertButton {
                objectName: "acceptButton"
                width: alert.rejectText.length > 0 ? parent.width / 2 : parent.width
                text: alert.acceptText
                textColor: alert.acceptIsDestructive ? "#e5383b" : Colors.named("vibBlue", Colors.dark)
                bold: alert.rejectText.length === 0
                onClicked: alert.accept()
            }

            Rectangle {
                visible: alert.rejectText.length > 0
                width: 1
                height: parent.height
                color: Colors.gray
                opacity: 0.3
            }

            AlertButton {
                objectName: "rejectButton"
                visible: alert.rejectText.length > 0
                width: parent.width / 2 - 1
                text: alert.rejectText
                textColor: Colors.named("vibBlue", Colors.dark)
                bold: true
                onClicked: alert.reject()
            }
        }
    }

    component AlertButton: AbstractButton {
        id: button

        property color textColor
        property bool bold

        height: parent.height
        focusPolicy: Qt.StrongFocus

        background: Rectangle {
            color: Colors.foreground
            opacity: button.pressed ? 0.1 : (button.hovered ? 0.04 : 0)
        }

        contentItem: Text {
            text: button.text
            color: button.textColor
            font.pixelSize: 17
            font.bold: button.bold
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
    }
}
