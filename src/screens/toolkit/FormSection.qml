import QtQuick
import Tonewise

// A titled group of form rows on a rounded panel; rows go in as children and
// are separated by hairlines.
Column {
    id: section

    property string title
    default property alias rows: group.data

    spacing: 6

    Text {
        x: 16
        visible: section.title.length > 0
        text: section.title
        color: Colors.gray
        font.pixelSize: 15
        font.bold: true
        font.capitalization: Font.AllUppercase
        font.letterSpacing: 0.6
    }

    Rectangle {
        width: section.width
        height: group.implicitHeight
        radius: 14
        color: Colors.dark ? "#1c1c1e" : "white"

        Column {
            id: group

            width: parent.width
        }
    }
}
