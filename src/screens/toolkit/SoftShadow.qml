pragma ComponentBehavior: Bound

import QtQuick

// A soft black shadow around a rounded card, drawn as a few widening
// translucent outlines: cheap on every renderer, unlike a blur effect.
Item {
    id: shadow

    property real radius: 30
    property real spread: 10
    property real strength: 0.33

    Repeater {
        model: 5

        Rectangle {
            required property int index

            readonly property real grow: shadow.spread * (index + 1) / 5

            x: -grow
            y: -grow
            width: shadow.width + 2 * grow
            height: shadow.height + 2 * grow
            radius: shadow.radius + grow
            color: "transparent"
            border.width: shadow.spread / 5 + 0.5
            border.color: Qt.rgba(0, 0, 0, shadow.strength * (5 - index) / 15)
        }
    }
}
