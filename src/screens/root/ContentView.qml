pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Tonewise

// The root screen. It keeps the one view-model for its life and shows the
// start screen or the game.
Item {
    id: root

    required property MainViewModel viewModel

    // The start task: ask for the microphone once the window has drawn its
    // first frame, so that nothing delays it.
    Connections {
        target: root.Window.window
        enabled: !startTask.done
        function onFrameSwapped() { startTask.run() }
    }

    QtObject {
        id: startTask

        property bool done: false

        function run() {
            done = true
            root.viewModel.requestMicrophoneAccess()
        }
    }

    Rectangle {
        anchors.fill: parent
        visible: root.viewModel.showSplash
        color: Colors.named("vibBlueBackground", Colors.dark)

            Column {
                anchors.centerIn: parent
                spacing: 32

                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "Tonewise"
                    color: "white"
                    font.pixelSize: Device.isTablet ? 56 : 40
                    font.bold: true
                }

                CardButton {
                    objectName: "startButton"
                    width: 220
                    title: "Start"
                    colorName: "vibPink"
                    onClicked: root.viewModel.startGame()
                }
            }
    }

    GameScreen {
        objectName: "gameScreen"
        anchors.fill: parent
        visible: !root.viewModel.showSplash
        viewModel: root.viewModel
    }

    // A damaged settings file was repaired at this start: say so once.
    Dialog {
        objectName: "settingsRepairedAlert"
        anchors.centerIn: parent
        width: Math.min(parent.width - 32, 420)
        modal: true
        title: "Settings Repaired"
        standardButtons: Dialog.Ok
        visible: GameSettings.settingsRecoveryMessage.length > 0
        onClosed: GameSettings.dismissSettingsRecoveryMessage()

        Label {
            width: parent.width
            text: GameSettings.settingsRecoveryMessage
            wrapMode: Text.Wrap
        }
    }
}
