import QtQuick
import Tonewise

// The rounded card of the pause menu and the results: 350 points wide, as
// tall as its content, softly shadowed and drawn at 0.9 opacity. Content goes in as children of `contentItem`'s column.
Item {
    id: card

    default property alias content: column.data
    property real padding: 16
    property real spacing: 10

    width: 350
    height: column.implicitHeight + 2 * padding
    opacity: 0.9

    SoftShadow {
        anchors.fill: parent
        radius: 30
    }

    // White in the light scheme; in the dark one a raised dark gray with a
    // faint edge, since a black card vanishes on the black game screen.
    Rectangle {
        anchors.fill: parent
        radius: 30
        color: Colors.dark ? "#1c1c1e" : "white"
        border.width: Colors.dark ? 1 : 0
        border.color: Qt.rgba(1, 1, 1, 0.12)
    }

    Column {
        id: column

        x: card.padding
        y: card.padding
        width: card.width - 2 * card.padding
        spacing: card.spacing
    }
}
