pragma ComponentBehavior: Bound

import QtQuick
import Tonewise

// A row of equal segments, one of them selected, or none when `selected` is
// -1. Picking a segment asks for it with `picked`.
Rectangle {
    id: picker

    property var labels: []
    property int selected: -1

    signal picked(int index)

    implicitHeight: 36
    radius: 9
    color: Colors.dark ? "#2c2c2e" : "#e9e9ee"

    Rectangle {
        id: thumb

        visible: picker.selected >= 0
        x: 2 + Math.max(0, picker.selected) * (picker.width - 4) / Math.max(1, picker.labels.length)
        y: 2
        width: (picker.width - 4) / Math.max(1, picker.labels.length)
        height: picker.height - 4
        radius: 7
        color: Colors.dark ? "#636366" : "white"
        border.width: Colors.dark ? 0 : 0.5
        border.color: Qt.rgba(0, 0, 0, 0.08)

        Behavior on x { NumberAnimation { duration: 180; easing.type: Easing.OutCubic } }
    }

    Row {
        anchors.fill: parent
        anchors.margins: 2

        Repeater {
            model: picker.labels

            Item {
                id: segment

                required property string modelData
                required property int index

                objectName: "segment-" + index
                width: parent.width / picker.labels.length
                height: parent.height

                Text {
                    anchors.centerIn: parent
                    width: parent.width - 4
                    text: segment.modelData
                    color: Colors.foreground
                    font.pixelSize: 15
                    font.bold: segment.index === picker.selected
                    horizontalAlignment: Text.AlignHCenter
                    fontSizeMode: Text.HorizontalFit
                    minimumPixelSize: 11
                }

                TapHandler {
                    onTapped: picker.picked(segment.index)
                }
            }
        }
    }
}
