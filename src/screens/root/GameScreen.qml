pragma ComponentBehavior: Bound

import QtQuick
import Tonewise

// The game screen, back to front: the playing area (strings over the
// played-note band; a tap pauses or resumes), the score, the pause menu, the
// results card and the countdown.
Item {
    id: screen

    required property MainViewModel viewModel

    readonly property bool tablet: Device.isTablet

    // 1. Playing area.
    Item {
        id: playingArea

        anchors.fill: parent

        Rectangle {
            anchors.fill: parent
            color: Colors.background
        }

        Column {
            anchors.fill: parent

            Item {
                width: parent.width
                height: screen.tablet ? 70 : 35
            }

            GuitarStringsView {
                objectName: "strings"
                width: parent.width
                height: parent.height - (screen.tablet ? 70 : 35) - band.height
                viewModel: screen.viewModel
                z: 1
            }

            PlayedNoteView {
                id: band

                width: parent.width
                height: implicitHeight
                viewModel: screen.viewModel
            }
        }

        TapHandler {
            objectName: "pauseTap"
            enabled: screen.viewModel.phase === MainViewModel.Playing
                     || screen.viewModel.phase === MainViewModel.Paused
            onTapped: screen.viewModel.togglePause()
        }
    }

    // 2. Score, top right.
    ScoreView {
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 16
    }

    // 3. Pause menu.
    PauseMenuView {
        objectName: "pauseMenu"
        anchors.centerIn: parent
        visible: screen.viewModel.isGamePaused
        scale: Math.min(1, (screen.width - 16) / width, (screen.height - 16) / height)
        onResumeGame: screen.viewModel.resumeGame()
        onQuitGame: screen.viewModel.quitFromPause()
    }

    // 4. Results card.
    Rectangle {
        anchors.fill: parent
        visible: results.active
        z: 2
        color: Qt.rgba(0, 0, 0, 0.6)

        TapHandler {} // the shade keeps taps from the playing area

        ResultsView {
            id: results

            objectName: "results"
            anchors.centerIn: parent
            active: screen.viewModel.shouldShowResultsScreen && screen.viewModel.hasGameResults
            scale: Math.min(1, (parent.width - 16) / width, (parent.height - 16) / height)
            results: screen.viewModel.gameResults
            unlockedAchievements: screen.viewModel.unlockedAchievements
            numberOfStreakDays: Number(GameSettings.currentStreak)
            onCloseAction: screen.viewModel.closeResults()
        }
    }

    // 5. Countdown.
    Rectangle {
        anchors.fill: parent
        visible: countdown.active
        z: 3
        color: Qt.rgba(0, 0, 0, 0.4)

        TapHandler {}

        CountdownView {
            id: countdown

            objectName: "countdown"
            anchors.fill: parent
            active: screen.viewModel.isCountdownActive
            countdownNumber: 3
            onFinished: screen.viewModel.countdownEnded()
        }
    }
}
