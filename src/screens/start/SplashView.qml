pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Tonewise

// The start screen: the guitar over a blue gradient, "Start" and "Settings".
// It also asks, once, whether the player wants a daily reminder.
Item {
    id: splash

    required property MainViewModel viewModel
    required property SettingsController settingsController
    property bool showingSettings: false

    readonly property color blue: Colors.named("vibBlueBackground", Colors.dark)

    onVisibleChanged: {
        if (!visible)
            showingSettings = false
    }

    Rectangle {
        anchors.fill: parent
        color: Colors.background
    }

    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0.0; color: splash.blue }
            GradientStop { position: 0.55; color: splash.blue }
            GradientStop { position: 0.95; color: Qt.rgba(splash.blue.r, splash.blue.g, splash.blue.b, 0) }
        }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.topMargin: 24
        anchors.bottomMargin: 24
        spacing: 30

        Item {
            visible: Device.isTablet
            Layout.fillHeight: true
        }

        Image {
            objectName: "guitarImage"
            readonly property real side: Math.min(400, splash.width - 40)

            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: side
            Layout.preferredHeight: side
            Layout.minimumHeight: 120
            source: "qrc:/qt/qml/Tonewise/images/guitar.svg"
            sourceSize.width: 800
            sourceSize.height: 800
            fillMode: Image.PreserveAspectFit
        }

        Item {
            Layout.fillHeight: true
        }

        PillButton {
            objectName: "startButton"
            Layout.alignment: Qt.AlignHCenter
            Layout.fillWidth: true
            Layout.maximumWidth: 250
            title: "Start"
            colorName: "vibPink"
            onClicked: splash.viewModel.startGame()
        }

        PillButton {
            objectName: "settingsButton"
            Layout.alignment: Qt.AlignHCenter
            Layout.fillWidth: true
            Layout.maximumWidth: 250
            title: "Settings"
            colorName: "vibBlue"
            onClicked: splash.showingSettings = true
        }

        Item {
            Layout.fillHeight: true
        }
    }

    Sheet {
        objectName: "settingsSheet"
        visible: splash.showingSettings
        onAboutToShow: splash.settingsController.formOpened()
        onClosed: {
            splash.settingsController.formClosed()
            splash.showingSettings = false
        }

        SettingsView {
            objectName: "settingsView"
            anchors.fill: parent
            controller: splash.settingsController
            onExitSettings: splash.showingSettings = false
        }
    }

    ReminderPrompt {
        objectName: "startReminderPrompt"
        visible: splash.visible && splash.viewModel.showDailyReminderAlert
        rejectText: "No"
        onAccepted: splash.settingsController.startScreenPromptAnswered(true)
        onRejected: splash.settingsController.startScreenPromptAnswered(false)
        onClosed: splash.viewModel.showDailyReminderAlert = false
    }
}
