import QtQuick

Rectangle {
    color: "#17202a"

    Text {
        anchors.centerIn: parent
        text: "Tonewise"
        color: "white"
        font.pixelSize: 40
        font.bold: true
    }
}
