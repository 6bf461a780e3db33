import QtQuick
import Tonewise

// The score line in the top right corner: "Score:  7/20".
Text {
    text: "Score:  " + GameSettings.gameScore + "/" + GameSettings.notesToBePlayed
    color: Colors.foreground
    font.pixelSize: 25
    font.weight: Font.DemiBold
}
