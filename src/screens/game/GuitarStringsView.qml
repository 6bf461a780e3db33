pragma ComponentBehavior: Bound

import QtQuick
import Tonewise

// The strings area: the nut and six strings, the wave of what the microphone
// hears, the falling notes and the two bars (the upper one marks where a
// note's hit window begins).
Item {
    id: area

    required property MainViewModel viewModel
    property real phase: 0

    readonly property bool tablet: Device.isTablet

    clip: true

    // Neck: the nut and the strings.
    Rectangle {
        objectName: "nut"
        width: (area.tablet ? 0.6 : 0.7) * area.width
        height: area.tablet ? 22.5 : 15
        x: area.width / 2 - 1 - width / 2
        y: 28 - height / 2
        radius: 5
        color: Colors.foreground
    }

    Repeater {
        model: ["Low E", "A", "D", "G", "B", "High E"]

        GuitarStringView {
            required property int index
            required property string modelData

            objectName: "string-" + modelData
            stringIndex: index
            xpos: Device.xPosition(index, area.width, area.tablet)
            ypos: 30
            length: area.height
            opacity: ScreenRules.stringOpacity(GameSettings.guitarStringsToAvoid, modelData)
        }
    }

    // What the microphone hears, sampled once per frame.
    PitchSampler {
        id: sampler

        viewModel: area.viewModel
    }

    WaveShape {
        id: wave

        objectName: "wave"
        width: area.width
        height: area.height / 4
        y: 7 * area.height / 8 - height / 2
        amplitude: ScreenRules.waveAmplitude(sampler.amplitude, GameSettings.amplitudeThreshold, area.height,
                                             area.tablet)
        wavelength: ScreenRules.waveWavelength(sampler.frequency)
        phase: area.phase
        color: Colors.named(area.viewModel.playedNoteColor, Colors.dark)
        lineWidth: 3

        NumberAnimation on phase {
            running: area.visible
            from: 0
            to: -3 * Math.PI / 2
            duration: 2000
            loops: Animation.Infinite
        }
    }

    Repeater {
        model: area.viewModel.notes

        delegate: NoteView {
            areaWidth: area.width
            areaHeight: area.height
        }
    }

    Rectangle {
        objectName: "upperBar"
        width: area.width
        height: 5
        y: 0.75 * area.height - height / 2
        color: Colors.gray
    }

    Rectangle {
        width: area.width
        height: 5
        y: area.height - height / 2
        color: Colors.gray
    }
}
