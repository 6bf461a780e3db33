import QtQuick
import QtTest
import Tonewise
import TonewiseTest

// What only the game screens do: the countdown's timing, the stars, a hit's
// glow and +1, faint avoided strings, flats at once, lanes kept on a resize.
TestCase {
    id: testCase

    name: "GameScreens"
    when: windowShown
    width: 390
    height: 844

    Component {
        id: harnessComponent

        GameHarness {}
    }

    Component {
        id: screenComponent

        GameScreen {
            width: testCase.width
            height: testCase.height
        }
    }

    Component {
        id: resultsComponent

        ResultsView {}
    }

    Component {
        id: waveComponent

        WaveShape {
            width: 300
            height: 100
            amplitude: 20
            wavelength: 40
        }
    }

    // Made by a test, destroyed after it in reverse order: views before the
    // game they show.
    property var made: []

    // The test case itself is not drawn: views go on the window's content.
    function make(component, properties) {
        const object = component.createObject(testCase.parent, properties || {})
        made.push(object)
        return object
    }

    function init() {
        failOnWarning(/.*/)
        GameSettings.willShowFlats = false
        GameSettings.guitarStringsToAvoid = []
        GameSettings.notesToAvoid = []
    }

    function cleanup() {
        while (made.length > 0)
            made.pop().destroy()
        wait(0)
    }

    function game() {
        const harness = make(harnessComponent)
        const screen = make(screenComponent, { viewModel: harness.viewModel })
        return { harness: harness, screen: screen, vm: harness.viewModel }
    }

    function notesOf(screen) {
        const strings = findChild(screen, "strings")
        const notes = []
        for (let i = 0; i < strings.children.length; ++i) {
            const child = strings.children[i]
            if (child.objectName.startsWith("note-"))
                notes.push(child)
        }
        return notes
    }

    function test_countdownShowsThreeTwoOneThenStarts() {
        const g = game()
        g.vm.startGame()
        const number = findChild(g.screen, "countdownNumber")
        tryCompare(g.vm, "isCountdownActive", true)
        compare(number.text, "3")
        tryCompare(number, "text", "2", 1300)
        tryCompare(number, "text", "1", 1300)
        verify(g.vm.isCountdownActive)
        tryCompare(g.vm, "isCountdownActive", false, 1300)
        compare(g.vm.phase, MainViewModel.Playing)
        compare(g.vm.notes.count, 1) // the first note spawns as the countdown ends
    }

    function test_perfectGameShowsStarsInTurn() {
        const harness = make(harnessComponent)
        const card = make(resultsComponent, {
            results: harness.results(20, 20), unlockedAchievements: [], numberOfStreakDays: 1 })
        const stars = [findChild(card, "star1"), findChild(card, "star2"), findChild(card, "star3")]
        verify(findChild(card, "starRow").visible)
        verify(!stars[0].shown)
        tryCompare(stars[0], "shown", true, 400)
        verify(!stars[1].shown)
        tryCompare(stars[1], "shown", true, 700)
        verify(!stars[2].shown)
        tryCompare(stars[2], "shown", true, 700)
        compare(findChild(card, "percentage").text, "100%")
        compare(findChild(card, "streak").text, "1 Day Streak")
    }

    function test_otherScoresShowNoStarRow() {
        const harness = make(harnessComponent)
        const card = make(resultsComponent, {
            results: harness.results(2, 3), unlockedAchievements: [], numberOfStreakDays: 3 })
        const row = findChild(card, "starRow")
        verify(!row.visible)
        compare(row.height, 0)
        compare(findChild(card, "percentage").text, "66%")
        wait(1300)
        verify(!findChild(card, "star1").shown)
    }

    function test_hitSwapsTheDiscForTheGlowAndShowsPlusOne() {
        const g = game()
        g.harness.startPlaying(4600)
        verify(g.harness.hitOldestReadyNote())
        const hit = notesOf(g.screen).find(note => note.wasPlayed)
        verify(hit)
        compare(findChild(hit, "disc").opacity, 0)
        verify(findChild(hit, "glow").visible)
        const plusOne = findChild(hit, "flyingNumber")
        verify(plusOne.visible)
        compare(plusOne.text, "+1")
        for (const other of notesOf(g.screen).filter(note => !note.wasPlayed)) {
            compare(findChild(other, "disc").opacity, 1)
            verify(!findChild(other, "glow").visible)
        }
        tryCompare(findChild(hit, "drawing"), "opacity", 0, 1000) // glow and name fade out
    }

    function test_avoidedStringsAreFaint() {
        const g = game()
        GameSettings.guitarStringsToAvoid = ["A", "High E"]
        const names = ["Low E", "A", "D", "G", "B", "High E"]
        for (const name of names)
            compare(findChild(g.screen, "string-" + name).opacity, (name === "A" || name === "High E") ? 0.3 : 1, name)
        GameSettings.guitarStringsToAvoid = []
        compare(findChild(g.screen, "string-A").opacity, 1)
    }

    function test_flatsSwitchRelabelsFallingNotesAtOnce() {
        const g = game()
        GameSettings.notesToAvoid = ["C", "D", "E", "F", "G", "A", "B"] // only sharps fall
        g.harness.startPlaying(4000)
        GameSettings.notesToAvoid = []
        const notes = notesOf(g.screen)
        verify(notes.length >= 2)
        for (const note of notes)
            compare(findChild(note, "label").text, note.noteNameSharp)
        GameSettings.willShowFlats = true
        for (const note of notes) {
            compare(findChild(note, "label").text, note.noteNameFlat)
            verify(note.noteNameFlat !== note.noteNameSharp)
        }
    }

    function test_resizingMidGameKeepsEveryNoteOnItsLane() {
        const g = game()
        g.harness.startPlaying(5000)
        const notes = notesOf(g.screen)
        verify(notes.length >= 3)
        for (const width of [390, 700, 320]) {
            g.screen.width = width
            for (const note of notes) {
                const disc = findChild(note, "disc")
                const string = findChild(g.screen, "string-" + ["Low E", "A", "D", "G", "B", "High E"][note.stringIndex])
                fuzzyCompare(disc.x + disc.width / 2, string.x + string.width / 2, 0.01)
                fuzzyCompare(note.ypos, 10 + note.fallProgress * (note.areaHeight - 10), 0.01)
            }
        }
    }

    // A note whose view is made late is drawn where its age puts it.
    function test_lateViewStartsWhereItsAgePutsIt() {
        const harness = make(harnessComponent)
        harness.startPlaying(3000)
        const screen = make(screenComponent, { viewModel: harness.viewModel })
        const oldest = notesOf(screen).find(note => note.age >= 2.9)
        verify(oldest)
        verify(oldest.fallProgress >= 0.49 && oldest.fallProgress < 0.6, oldest.fallProgress)
    }

    // The running phase only slides the drawn wave; a new size draws it again.
    function test_wavePhaseSlidesWithoutRepainting() {
        const wave = make(waveComponent)
        tryVerify(() => wave.paintCount >= 1)
        wait(50)
        const painted = wave.paintCount
        for (let i = 1; i <= 10; ++i) {
            wave.phase = -0.37 * i
            wait(16)
        }
        compare(wave.paintCount, painted)
        wave.amplitude = 20.1 // below what can be seen
        wait(50)
        compare(wave.paintCount, painted)
        wave.amplitude = 30
        tryVerify(() => wave.paintCount > painted)
    }

    function test_everyStateLoadsWithoutWarnings() {
        const g = game()
        g.vm.startGame()
        wait(50)
        g.vm.countdownEnded()
        g.harness.advance(6000)
        g.harness.hitOldestReadyNote()
        wait(50)
        g.vm.togglePause()
        wait(50)
        compare(g.vm.phase, MainViewModel.Paused)
        verify(findChild(g.screen, "pauseMenu").visible)
        g.vm.togglePause()
        g.harness.advance(60000)
        tryCompare(g.vm, "phase", MainViewModel.Results)
        verify(findChild(g.screen, "results").visible)
        wait(100)
        g.vm.closeResults()
        compare(g.vm.phase, MainViewModel.Start)
    }
}
