import QtQuick
import Tonewise

// One row of a form section: at least 52 points tall, 16 points inset, with a
// hairline above it unless it is the first row.
Item {
    id: row

    default property alias content: holder.data
    property bool separated: true
    property real contentHeight: 52

    width: parent ? parent.width : 0
    height: Math.max(52, contentHeight)

    Rectangle {
        x: 16
        width: parent.width - 16
        height: 1
        visible: row.separated
        color: Colors.gray
        opacity: 0.25
    }

    Item {
        id: holder

        x: 16
        width: parent.width - 32
        height: parent.height
    }
}
