pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import Tonewise

// The root screen. It keeps the one view-model for its life and shows the
// tutorial, the start screen or the game, with the alerts that can open over
// any of them.
Item {
    id: root

    required property MainViewModel viewModel
    required property SettingsController settingsController

    readonly property bool showsTutorial: !GameSettings.hasSeenOnboarding
    readonly property bool showsStart: !showsTutorial && viewModel.showSplash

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

    OnboardingView {
        objectName: "onboarding"
        anchors.fill: parent
        visible: root.showsTutorial
        onFinishOnboarding: GameSettings.hasSeenOnboarding = true
    }

    SplashView {
        objectName: "splash"
        anchors.fill: parent
        visible: root.showsStart
        viewModel: root.viewModel
        settingsController: root.settingsController
    }

    GameScreen {
        objectName: "gameScreen"
        anchors.fill: parent
        visible: !root.showsTutorial && !root.viewModel.showSplash
        viewModel: root.viewModel
    }

    // The reminder question where the start screen is not showing; over the
    // start screen, the start screen asks it. One question each time.
    ReminderPrompt {
        objectName: "reminderPrompt"
        visible: !root.showsStart && root.viewModel.showDailyReminderAlert
        rejectText: "Cancel"
        onAccepted: root.settingsController.rootPromptAnswered(true)
        onRejected: root.settingsController.rootPromptAnswered(false)
        onClosed: root.viewModel.showDailyReminderAlert = false
    }

    AlertDialog {
        objectName: "micAccessAlert"
        visible: root.viewModel.showMicAccessAlert
        title: "No Microphone Access"
        message: "This app requires the microphone in order to function.  Please grant microphone access in the Settings app in the Privacy \u21FE Microphone section."
        onClosed: root.viewModel.showMicAccessAlert = false
    }

    AlertDialog {
        objectName: "audioEngineAlert"
        visible: root.viewModel.showAudioEngineAlert
        title: root.viewModel.audioEngineAlertTitle
        message: root.viewModel.audioEngineAlertMessage
        acceptText: root.viewModel.audioEngineAlertActions[0] ?? ""
        rejectText: root.viewModel.audioEngineAlertActions[1] ?? ""
        onAccepted: root.viewModel.sendCrashReport()
        onClosed: root.viewModel.showAudioEngineAlert = false
    }

    AlertDialog {
        objectName: "microphoneLostAlert"
        visible: root.viewModel.showMicrophoneLostAlert
        title: root.viewModel.microphoneLostAlertTitle
        message: root.viewModel.microphoneLostAlertMessage
        onClosed: root.viewModel.showMicrophoneLostAlert = false
    }

    // A damaged settings file was repaired at this start: say so once.
    AlertDialog {
        objectName: "settingsRepairedAlert"
        visible: GameSettings.settingsRecoveryMessage.length > 0
        title: "Settings Repaired"
        message: GameSettings.settingsRecoveryMessage
        onClosed: GameSettings.dismissSettingsRecoveryMessage()
    }
}
