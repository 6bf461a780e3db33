import QtQuick
import Tonewise

// The band under the strings: the name of the note being heard on the note's
// colour. Silence greys the band and fades the name out.
Rectangle {
    id: band

    required property MainViewModel viewModel

    implicitHeight: (Window.window ? Window.window.height : 800) / 7
    color: Colors.named(viewModel.playedNoteColor, Colors.dark)

    Text {
        id: label

        objectName: "playedNote"
        anchors.centerIn: parent
        text: band.viewModel.playedNote.length > 0 ? band.viewModel.playedNote : " "
        color: band.viewModel.playedNote.length > 0 ? "white" : "transparent"
        font.pixelSize: Math.min(100, band.height * 0.9)
        font.bold: true
        opacity: band.viewModel.playedNoteOpacity
        scale: 1

        Behavior on opacity {
            NumberAnimation {
                duration: band.viewModel.isSilent ? 1000 : 100
                easing.type: band.viewModel.isSilent ? Easing.OutQuad : Easing.Linear
            }
        }
    }

    // Every reading reassigns these; only a real change animates.
    property string shownName

    Connections {
        target: band.viewModel

        function onPlayedNoteChanged() {
            if (band.viewModel.playedNote === band.shownName)
                return
            band.shownName = band.viewModel.playedNote
            appear.restart()
        }
        function onIsSilentChanged() {
            const opacity = band.viewModel.isSilent ? 0 : 1
            if (band.viewModel.playedNoteOpacity !== opacity)
                band.viewModel.playedNoteOpacity = opacity
        }
    }

    ParallelAnimation {
        id: appear

        NumberAnimation {
            target: label
            property: "scale"
            from: band.viewModel.isSilent ? 0.6 : 0.9
            to: 1
            duration: 150
            easing.type: Easing.OutQuad
        }
    }
}
