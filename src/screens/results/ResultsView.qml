pragma ComponentBehavior: Bound

import QtQuick
import Tonewise

// The card that closes a game: the percentage hit, three stars for a perfect
// game, the achievements this game unlocked, the streak, the notes missed on
// each string and "Close".
Card {
    id: card

    required property gameResults results
    required property list<achievement> unlockedAchievements
    required property int numberOfStreakDays

    // Shown; each showing is a new card, its stars from none.
    property bool active: true

    signal closeAction()

    onActiveChanged: if (active && perfect) sequence.restart()

    readonly property bool perfect: ScreenRules.isPerfect(results)

    Text {
        objectName: "percentage"
        anchors.horizontalCenter: parent.horizontalCenter
        text: ScreenRules.scorePercentage(card.results) + "%"
        color: Colors.foreground
        font.pixelSize: 55
        font.bold: true
    }

    // Stars for a perfect game only: otherwise the row takes no space.
    Item {
        objectName: "starRow"
        visible: card.perfect
        width: parent.width
        height: visible ? stars.implicitHeight + 20 : 0

        StarSequence {
            id: sequence

            Component.onCompleted: if (card.active && card.perfect) restart()
        }

        Row {
            id: stars

            anchors.centerIn: parent
            spacing: 3

            Repeater {
                model: 3

                Text {
                    required property int index
                    readonly property bool shown: sequence.shown > index

                    objectName: "star" + (index + 1)
                    text: "\u{1F31F}"
                    font.pixelSize: 40
                    font.bold: true
                    opacity: shown ? 1 : 0
                    scale: shown ? 1.2 : 0.4

                    Behavior on opacity { NumberAnimation { duration: 500; easing.type: Easing.OutQuad } }
                    Behavior on scale { NumberAnimation { duration: 500; easing.type: Easing.OutBack } }
                }
            }
        }
    }

    // Achievement box.
    Rectangle {
        objectName: "achievements"
        visible: card.unlockedAchievements.length > 0
        width: parent.width
        height: visible ? achievementColumn.implicitHeight + 24 : 0
        radius: 15
        color: Qt.rgba(0.56, 0.56, 0.58, 0.2)

        Column {
            id: achievementColumn

            x: 12
            y: 12
            width: parent.width - 24
            spacing: 10

            Text {
                text: "Achievement Unlocked:"
                color: Colors.foreground
                font.pixelSize: 20
                font.weight: Font.Medium
            }

            Repeater {
                model: card.unlockedAchievements

                Row {
                    id: row

                    required property achievement modelData

                    topPadding: 5
                    bottomPadding: 5
                    spacing: 8

                    Item {
                        width: 60
                        height: 60

                        Image {
                            anchors.fill: parent
                            source: "qrc:/qt/qml/Tonewise/images/" + row.modelData.imageName + ".svg"
                            sourceSize.width: 120
                            sourceSize.height: 120
                            fillMode: Image.PreserveAspectFit
                        }

                        Rectangle {
                            anchors.fill: parent
                            radius: width / 2
                            color: "transparent"
                            border.width: 4
                            border.color: Colors.named("vibBlue", Colors.dark)
                        }
                    }

                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: row.modelData.name
                        color: Colors.foreground
                        font.pixelSize: 25
                        font.bold: true
                    }
                }
            }
        }
    }

    // Streak box.
    Rectangle {
        anchors.horizontalCenter: parent.horizontalCenter
        width: streak.implicitWidth + 32
        height: streak.implicitHeight + 20
        radius: 15
        color: Qt.rgba(0.56, 0.56, 0.58, 0.2)

        Text {
            id: streak

            objectName: "streak"
            anchors.centerIn: parent
            text: card.numberOfStreakDays + " Day Streak"
            color: Colors.foreground
            font.pixelSize: 18
            font.weight: Font.Medium
        }
    }

    // Missed notes box.
    Column {
        objectName: "missedNotes"
        width: parent.width
        spacing: 5
        padding: 8

        Text {
            visible: lines.count > 0
            text: "Missed Notes:"
            color: Colors.foreground
            font.pixelSize: 25
            font.bold: true
        }

        Repeater {
            id: lines

            model: ScreenRules.missedNoteLines(card.results)

            Text {
                required property string modelData

                width: parent.width - 16
                text: modelData
                color: Colors.foreground
                font.pixelSize: 17
                wrapMode: Text.Wrap
            }
        }
    }

    CardButton {
        objectName: "closeButton"
        title: "Close"
        colorName: "vibBlue"
        onClicked: card.closeAction()
    }
}
