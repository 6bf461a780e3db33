pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import Tonewise

// Every achievement there is, in the catalogue's order: an unlocked one shows
// its trophy in full, a locked one only a faint trace of it.
ListView {
    id: list

    objectName: "achievementsList"
    model: GameSettings.achievements
    spacing: 0
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar {}

    delegate: Item {
        id: row

        required property achievement modelData
        required property int index

        objectName: "achievement-" + modelData.id
        width: list.width
        height: 134

        Rectangle {
            x: 16
            width: parent.width - 16
            height: 1
            visible: row.index > 0
            color: Colors.gray
            opacity: 0.25
        }

        Row {
            x: 16
            width: parent.width - 32
            anchors.verticalCenter: parent.verticalCenter
            spacing: 10

            Image {
                objectName: "trophy"
                width: 110
                height: 110
                anchors.verticalCenter: parent.verticalCenter
                source: "qrc:/qt/qml/Tonewise/images/" + row.modelData.imageName + ".svg"
                sourceSize.width: 220
                sourceSize.height: 220
                fillMode: Image.PreserveAspectFit
                opacity: row.modelData.isUnlocked ? 1.0 : 0.1
            }

            Column {
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - 120
                spacing: 4

                Text {
                    width: parent.width
                    text: row.modelData.name
                    color: Colors.foreground
                    font.pixelSize: 19
                    font.bold: true
                    wrapMode: Text.Wrap
                }

                Text {
                    width: parent.width
                    text: row.modelData.description
                    color: Colors.gray
                    font.pixelSize: 16
                    wrapMode: Text.Wrap
                }
            }
        }
    }
}
