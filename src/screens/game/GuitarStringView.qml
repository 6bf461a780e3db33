import QtQuick
import Tonewise

// One string: a vertical line from (xpos, ypos) down to y = length, as thick
// as the string is (low E thickest), with flat ends.
Rectangle {
    id: string

    required property int stringIndex
    required property real xpos
    required property real ypos
    required property real length

    readonly property real lineWidth: ScreenRules.stringLineWidth(stringIndex, Device.isTablet)

    x: xpos - lineWidth / 2
    y: ypos
    width: lineWidth
    height: Math.max(0, length - ypos)
    color: Colors.foreground
}
