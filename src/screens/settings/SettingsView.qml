pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import Tonewise

// The settings form: every control reads and writes the shared settings, and
// the controller's rules keep a string and a note in play, follow the
// desktop's answer on reminders and ask before crash reports are sent.
Item {
    id: form

    required property SettingsController controller

    signal exitSettings()

    readonly property color linkColor: Colors.named("vibBlue", Colors.dark)

    Flickable {
        id: scroller

        objectName: "settingsScroller"
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.implicitHeight + 64
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        Column {
            id: column

            x: (scroller.width - width) / 2
            y: 32
            width: Math.min(scroller.width - 32, 600)
            spacing: 28

            FormSection {
                width: column.width
                title: "Achievements"

                FormRow {
                    objectName: "viewAchievementsButton"
                    separated: false

                    Row {
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 10

                        Image {
                            anchors.verticalCenter: parent.verticalCenter
                            width: 28
                            height: 28
                            source: "qrc:/qt/qml/Tonewise/images/qmtrophy6.svg"
                            sourceSize.width: 56
                            sourceSize.height: 56
                        }

                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: "View Achievements"
                            color: form.linkColor
                            font.pixelSize: 18
                        }
                    }

                    TapHandler {
                        onTapped: form.controller.showingAchievements = true
                    }
                }
            }

            FormSection {
                width: column.width
                title: "Notifications"

                ToggleRow {
                    objectName: "reminderToggle"
                    separated: false
                    text: "Daily Practice Reminder"
                    on: GameSettings.notificationsEnabled
                    onToggled: value => form.controller.setRemindersEnabled(value)
                }
            }

            FormSection {
                width: column.width
                title: "Game Settings"

                PickerRow {
                    separated: false
                    title: "Game Length"
                    pickerName: "lengthPicker"
                    labels: form.controller.gameLengthLabels
                    selected: form.controller.selectedGameLength
                    onPicked: index => form.controller.selectGameLength(index)
                }

                PickerRow {
                    title: "Game Speed"
                    pickerName: "speedPicker"
                    labels: form.controller.gameSpeedLabels
                    selected: form.controller.selectedGameSpeed
                    onPicked: index => form.controller.selectGameSpeed(index)
                }

                FormRow {
                    contentHeight: 96

                    Column {
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width
                        spacing: 6

                        Text {
                            text: "Mic Sensitivity"
                            color: Colors.foreground
                            font.pixelSize: 18
                        }

                        Row {
                            width: parent.width
                            spacing: 10

                            Text {
                                id: quietLabel

                                anchors.verticalCenter: parent.verticalCenter
                                text: "Quiet Room"
                                color: Colors.gray
                                font.pixelSize: 14
                            }

                            Slider {
                                id: sensitivity

                                objectName: "sensitivitySlider"
                                anchors.verticalCenter: parent.verticalCenter
                                width: parent.width - quietLabel.width - noisyLabel.width - 20
                                from: 0.02
                                to: 0.25
                                stepSize: 0.01
                                snapMode: Slider.SnapAlways
                                value: GameSettings.amplitudeThreshold
                                onMoved: GameSettings.amplitudeThreshold = value
                                Accessible.name: "Mic Sensitivity"

                                background: Rectangle {
                                    x: sensitivity.leftPadding
                                    y: sensitivity.topPadding + sensitivity.availableHeight / 2 - height / 2
                                    width: sensitivity.availableWidth
                                    height: 4
                                    radius: 2
                                    color: Colors.dark ? "#48484a" : "#d1d1d6"

                                    Rectangle {
                                        width: sensitivity.visualPosition * parent.width
                                        height: parent.height
                                        radius: 2
                                        color: Colors.named("vibBlue", Colors.dark)
                                    }
                                }

                                handle: Rectangle {
                                    x: sensitivity.leftPadding + sensitivity.visualPosition * (sensitivity.availableWidth - width)
                                    y: sensitivity.topPadding + sensitivity.availableHeight / 2 - height / 2
                                    width: 28
                                    height: 28
                                    radius: 14
                                    color: "white"
                                    border.width: 0.5
                                    border.color: Qt.rgba(0, 0, 0, 0.2)
                                    scale: sensitivity.pressed ? 1.1 : 1.0
                                }
                            }

                            Text {
                                id: noisyLabel

                                anchors.verticalCenter: parent.verticalCenter
                                text: "Noisy Room"
                                color: Colors.gray
                                font.pixelSize: 14
                            }
                        }
                    }
                }

                ToggleRow {
                    objectName: "flatsToggle"
                    text: "Use Flats"
                    on: GameSettings.willShowFlats
                    onToggled: value => GameSettings.willShowFlats = value
                }

                ToggleRow {
                    objectName: "ebTuningToggle"
                    text: "Eb Tuning"
                    on: GameSettings.isEbTuning
                    onToggled: value => GameSettings.isEbTuning = value
                }
            }

            FormSection {
                width: column.width
                title: "Strings"

                Repeater {
                    model: form.controller.stringNames

                    ToggleRow {
                        required property string modelData
                        required property int index

                        objectName: "string-toggle-" + index
                        separated: index > 0
                        text: modelData
                        on: form.controller.stringsInPlay[index] ?? true
                        onToggled: value => form.controller.setStringInPlay(index, value)
                    }
                }
            }

            FormSection {
                width: column.width
                title: "Notes"

                Repeater {
                    model: form.controller.noteNames

                    ToggleRow {
                        required property string modelData
                        required property int index

                        objectName: "note-toggle-" + index
                        separated: index > 0
                        text: modelData
                        on: form.controller.notesInPlay[index] ?? true
                        onToggled: value => form.controller.setNoteInPlay(modelData, value)
                    }
                }
            }

            FormSection {
                width: column.width
                title: "Privacy"

                ToggleRow {
                    objectName: "crashReportsToggle"
                    separated: false
                    text: "Disable Crash Reports"
                    on: GameSettings.isCrashlyticsDisabled
                    onToggled: value => form.controller.setCrashReportsDisabled(value)
                }
            }

            FormSection {
                width: column.width
                title: "Help"

                LinkRow {
                    objectName: "showTutorialButton"
                    separated: false
                    text: "Show Tutorial"
                    onTapped: GameSettings.hasSeenOnboarding = false
                }

                LinkRow {
                    objectName: "emailSupportButton"
                    visible: form.controller.mailServicesAvailable
                    text: "Email Support"
                    onTapped: form.controller.openMail()
                }

                LinkRow {
                    objectName: "supportAddressText"
                    visible: !form.controller.mailServicesAvailable
                    text: "Email Support: " + form.controller.supportAddress
                    onTapped: form.controller.copySupportAddress()
                }
            }

            PillButton {
                objectName: "exitSettingsButton"
                anchors.horizontalCenter: parent.horizontalCenter
                title: "Exit Settings"
                colorName: "vibBlue"
                maxWidth: 280
                onClicked: form.exitSettings()
            }
        }
    }

    Sheet {
        objectName: "achievementsSheet"
        visible: form.controller.showingAchievements
        onClosed: form.controller.showingAchievements = false

        Item {
            anchors.fill: parent

            SheetBar {
                id: achievementsBar

                title: "Achievements"
                onDone: form.controller.showingAchievements = false
            }

            AchievementsView {
                anchors.top: achievementsBar.bottom
                anchors.bottom: parent.bottom
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(parent.width, 640)
            }
        }
    }

    Sheet {
        objectName: "mailSheet"
        visible: form.controller.isShowingMailView
        onClosed: form.controller.closeMail()

        Item {
            anchors.fill: parent

            SheetBar {
                id: mailBar

                title: "Email Support"
                onDone: form.controller.closeMail()
            }

            Text {
                anchors.top: mailBar.bottom
                anchors.topMargin: 32
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(parent.width - 48, 480)
                text: "A new message to " + form.controller.supportAddress
                      + " is waiting in your mail program. Write what happened and send it from there."
                color: Colors.foreground
                font.pixelSize: 18
                lineHeight: 1.2
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
            }
        }
    }

    AlertDialog {
        objectName: "consentAlert"
        visible: form.controller.showCrashlyticsConsentAlert
        title: "Consent to Send Crash Logs"
        message: "Do you consent to sending crash logs to help improve the app? You can turn this off at any time in settings."
        acceptText: "Yes"
        acceptIsDestructive: true
        rejectText: "No"
        onAccepted: form.controller.consentAnswered(true)
        onRejected: form.controller.consentAnswered(false)
    }

    AlertDialog {
        objectName: "settingsAlert"
        visible: form.controller.showAlert
        title: form.controller.alertTitle
        message: form.controller.alertMessage
        onClosed: form.controller.showAlert = false
    }

    // A row of blue text that acts when tapped; a hidden row takes no room.
    component LinkRow: FormRow {
        id: link

        property string text

        signal tapped()

        height: visible ? Math.max(52, contentHeight) : 0

        Text {
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width
            text: link.text
            color: Colors.named("vibBlue", Colors.dark)
            font.pixelSize: 18
            elide: Text.ElideRight
        }

        TapHandler {
            onTapped: link.tapped()
        }
    }

    // A titled row of segments.
    component PickerRow: FormRow {
        id: pickerRow

        property string title
        property string pickerName
        property var labels: []
        property int selected: -1

        signal picked(int index)

        contentHeight: 96

        Column {
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width
            spacing: 10

            Text {
                text: pickerRow.title
                color: Colors.foreground
                font.pixelSize: 18
            }

            SegmentedPicker {
                objectName: pickerRow.pickerName
                width: parent.width
                labels: pickerRow.labels
                selected: pickerRow.selected
                onPicked: index => pickerRow.picked(index)
            }
        }
    }

    // The title of a sheet and its way back.
    component SheetBar: Item {
        id: bar

        property string title

        signal done()

        width: parent.width
        height: 64

        Text {
            anchors.centerIn: parent
            text: bar.title
            color: Colors.foreground
            font.pixelSize: 20
            font.bold: true
        }

        Text {
            objectName: "doneButton"
            anchors.right: parent.right
            anchors.rightMargin: 20
            anchors.verticalCenter: parent.verticalCenter
            text: "Done"
            color: Colors.named("vibBlue", Colors.dark)
            font.pixelSize: 18
            font.bold: true

            TapHandler {
                onTapped: bar.done()
            }
        }
    }
}
