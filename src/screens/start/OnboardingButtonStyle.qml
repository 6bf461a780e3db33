import QtQuick
import Tonewise

// The tutorial's button: white on blue, at most 200 points wide, shrinking a
// little while pressed.
PillButton {
    colorName: "vibBlue"
    maxWidth: 200
    pressedScale: 0.95
}
