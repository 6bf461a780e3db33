pragma ComponentBehavior: Bound

import QtQuick
import Tonewise

// One falling note in the strings area, a row of MainViewModel.notes. Its
// place comes from its age, so a note made late or an area resized mid-fall
// is drawn where its age puts it: from y = 10 at its spawn down to the bottom
// of the area at the end of its fall.
Item {
    id: note

    required property string noteId
    required property int stringIndex
    required property string noteNameSharp
    required property string noteNameFlat
    required property string noteColor
    required property bool wasPlayed
    required property real age

    // The strings area's size.
    required property real areaWidth
    required property real areaHeight

    readonly property bool tablet: Device.isTablet
    readonly property real fallTime: GameSettings.noteDropAnimationTime
    readonly property real startProgress: Math.max(0, Math.min(1, age / fallTime))
    property real fallProgress: startProgress
    readonly property real xpos: Device.xPosition(stringIndex, areaWidth, tablet)
    readonly property real ypos: 10 + fallProgress * (areaHeight - 10)
    readonly property color fill: Colors.named(noteColor, Colors.dark)

    objectName: "note-" + noteId
    width: areaWidth
    height: areaHeight

    NumberAnimation on fallProgress {
        from: note.startProgress
        to: 1
        duration: Math.max(0, (note.fallTime - note.age) * 1000)
    }

    // The drawing: glow or disc, and the name; faded out once hit.
    Item {
        id: drawing

        objectName: "drawing"
        anchors.fill: parent

        GlowDisc {
            objectName: "glow"
            visible: note.wasPlayed
            x: note.xpos - width / 2
            y: note.ypos - height / 2
            width: (note.tablet ? 140 : 100) + 2 * blur
            height: width
            color: note.fill
            blur: note.tablet ? 14 : 10
        }

        Rectangle {
            objectName: "disc"
            readonly property real size: note.tablet ? 84 : 60

            x: note.xpos - size / 2
            y: note.ypos - size / 2
            width: size
            height: size
            radius: size / 2
            color: note.fill
            opacity: note.wasPlayed ? 0 : 1
        }

        Text {
            objectName: "label"
            x: note.xpos - width / 2
            y: note.ypos - height / 2
            text: GameSettings.willShowFlats ? note.noteNameFlat : note.noteNameSharp
            color: "white"
            font.pixelSize: note.tablet ? 56 : 40
            font.weight: Font.Medium
        }

        NumberAnimation on opacity {
            running: note.wasPlayed
            to: 0
            duration: 500
            easing.type: Easing.OutQuad
        }
    }

    // The +1 stands at the end of the fall, where the hit was counted.
    FlyingNumber {
        objectName: "flyingNumber"
        visible: note.wasPlayed
        running: note.wasPlayed
        x: note.xpos + (note.tablet ? 35 : 25) - width / 2
        y: note.areaHeight - height / 2
    }
}
