import QtQuick
import Tonewise

// "+1" rising from a hit note: it starts 150 points above its anchor, rises
// 150 more and fades out over 0.8 s.
Text {
    id: flying

    property int number: 1
    property real offset: -150
    // The rise runs once, when this turns true.
    property bool running: true

    text: (number >= 0 ? "+" : "") + number
    color: Colors.named("vibPink", Colors.dark)
    font.pixelSize: 34
    font.bold: true
    transform: Translate { y: flying.offset }

    ParallelAnimation {
        running: flying.running

        NumberAnimation {
            target: flying
            property: "offset"
            to: -300
            duration: 800
            easing.type: Easing.InQuad
        }
        NumberAnimation {
            target: flying
            property: "opacity"
            from: 1
            to: 0
            duration: 800
            easing.type: Easing.InQuad
        }
    }
}
