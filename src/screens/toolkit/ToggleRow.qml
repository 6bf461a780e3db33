import QtQuick
import Tonewise

// A form row with a label and an on/off switch. The switch shows `on` and
// asks for the other value with `toggled`; whoever owns the value decides,
// so a refused change leaves the switch where it was.
FormRow {
    id: row

    property string text
    property bool on

    signal toggled(bool value)

    Accessible.role: Accessible.CheckBox
    Accessible.name: text
    Accessible.checked: on

    Text {
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width - track.width - 12
        text: row.text
        color: Colors.foreground
        font.pixelSize: 18
        elide: Text.ElideRight
    }

    Rectangle {
        id: track

        objectName: "switch"
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        width: 51
        height: 31
        radius: height / 2
        color: row.on ? Colors.named("vibGreen", Colors.dark) : (Colors.dark ? "#39393d" : "#e3e3e8")

        Behavior on color { ColorAnimation { duration: 150 } }

        Rectangle {
            x: row.on ? parent.width - width - 2 : 2
            y: 2
            width: 27
            height: 27
            radius: 13.5
            color: "white"
            border.width: 0.5
            border.color: Qt.rgba(0, 0, 0, 0.08)

            Behavior on x { NumberAnimation { duration: 150; easing.type: Easing.OutCubic } }
        }
    }

    TapHandler {
        onTapped: row.toggled(!row.on)
    }
}
