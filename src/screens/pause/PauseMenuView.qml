import QtQuick
import Tonewise

// The card over a paused game: go on playing, or leave the game.
Card {
    id: menu

    signal resumeGame()
    signal quitGame()

    spacing: 20

    Text {
        anchors.horizontalCenter: parent.horizontalCenter
        text: "Game Paused"
        color: Colors.foreground
        font.pixelSize: 40
        font.bold: true
    }

    CardButton {
        objectName: "resumeButton"
        title: "Resume Game"
        colorName: "vibPink"
        onClicked: menu.resumeGame()
    }

    CardButton {
        objectName: "quitButton"
        title: "Quit Game"
        colorName: "vibBlue"
        onClicked: menu.quitGame()
    }
}
