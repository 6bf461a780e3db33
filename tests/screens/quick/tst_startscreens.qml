import QtQuick
import QtTest
import Tonewise
import TonewiseTest

// The screens before a game: the tutorial's pages, the settings form and the
// root flow between tutorial, start screen and game, with its alerts.
TestCase {
    id: testCase

    name: "StartScreens"
    when: windowShown
    width: 390
    height: 844

    Component {
        id: harnessComponent

        GameHarness {}
    }

    Component {
        id: tutorialComponent

        OnboardingView {
            width: testCase.width
            height: testCase.height
        }
    }

    Component {
        id: formComponent

        SettingsView {
            width: testCase.width
            height: testCase.height
        }
    }

    Component {
        id: rootComponent

        ContentView {
            width: testCase.width
            height: testCase.height
        }
    }

    SignalSpy {
        id: finished

        signalName: "finishOnboarding"
    }

    property var made: []

    function make(component, properties) {
        const object = component.createObject(testCase.parent, properties || {})
        made.push(object)
        return object
    }

    function init() {
        failOnWarning(/.*/)
        GameSettings.guitarStringsToAvoid = []
        GameSettings.notesToAvoid = []
        GameSettings.willShowFlats = false
        GameSettings.notesToBePlayed = 20
        GameSettings.noteDropFrequency = 1.5
        GameSettings.isCrashlyticsDisabled = false
        GameSettings.hasSeenOnboarding = true
        GameSettings.hasShownNotificationPrompt = true
    }

    function cleanup() {
        while (made.length > 0)
            made.pop().destroy()
        wait(0)
    }

    // The form over a fresh game; `stored` is written to the settings first.
    function form(canSendMail, stored) {
        const harness = make(harnessComponent, { canSendMail: canSendMail === undefined ? true : canSendMail })
        for (const name in stored || {})
            GameSettings[name] = stored[name]
        harness.settingsController.formOpened()
        const view = make(formComponent, { controller: harness.settingsController })
        return { harness: harness, view: view, controller: harness.settingsController }
    }

    // Scrolls the form until `name` is in view and taps it, or its child `part`.
    function tap(view, name, part) {
        const item = findChild(view, name)
        verify(item, name)
        const scroller = findChild(view, "settingsScroller")
        const top = item.mapToItem(scroller.contentItem, 0, 0).y
        scroller.contentY = Math.max(0, Math.min(top - 100, scroller.contentHeight - scroller.height))
        waitForRendering(view)
        mouseClick(part ? findChild(item, part) : item)
        wait(20)
        return item
    }

    // Waits until page `page` stands still in view, then presses its button.
    function pressPageButton(pages, page) {
        tryCompare(pages, "currentIndex", page)
        tryVerify(() => Math.abs(pages.contentX - page * pages.width) < 0.5 && !pages.moving)
        const button = findChild(pages.currentItem, "onboardingButton")
        mouseClick(button)
        return button
    }

    function visiblePopup(root, name) {
        const popup = findChild(root, name)
        verify(popup, name)
        return popup.visible
    }

    function test_tutorialPages() {
        const tutorial = make(tutorialComponent)
        finished.target = tutorial
        finished.clear()
        const pages = findChild(tutorial, "onboardingPages")
        const titles = []
        for (let page = 0; page < 4; ++page)
            titles.push(pressPageButton(pages, page).title)
        compare(titles, ["Next", "Next", "Next", "Lets Go!"])
        compare(finished.count, 1)
        compare(tutorial.selectedTab, 3)
    }

    function test_nextAfterASwipe() {
        const tutorial = make(tutorialComponent)
        const pages = findChild(tutorial, "onboardingPages")
        mouseDrag(pages, pages.width * 0.8, pages.height / 3, -pages.width * 0.6, 0)
        tryCompare(tutorial, "selectedTab", 1)
        tryCompare(pages, "moving", false)
        mouseDrag(pages, pages.width * 0.8, pages.height / 3, -pages.width * 0.6, 0)
        tryCompare(tutorial, "selectedTab", 2)
        pressPageButton(pages, 2)
        tryCompare(tutorial, "selectedTab", 3)
        tryVerify(() => Math.abs(pages.contentX - 3 * pages.width) < 0.5)
    }

    function test_pickersShowStoredValues_data() {
        return [
            { tag: "20 notes, slow", length: 20, speed: 4.0, lengthSegment: 0, speedSegment: 1 },
            { tag: "30 notes selects no segment", length: 30, speed: 1.5, lengthSegment: -1, speedSegment: 4 },
        ]
    }

    function test_pickersShowStoredValues(data) {
        const f = form(true, { notesToBePlayed: data.length, noteDropFrequency: data.speed })
        const length = findChild(f.view, "lengthPicker")
        const speed = findChild(f.view, "speedPicker")
        compare(length.selected, data.lengthSegment)
        compare(speed.selected, data.speedSegment)
        compare(length.children[0].visible, data.lengthSegment >= 0) // the thumb
        compare(speed.labels, ["Slowest", "Slow", "Medium", "Fast", "Fastest"])

        tap(f.view, "lengthPicker", "segment-2")
        compare(GameSettings.notesToBePlayed, 100)
        compare(length.selected, 2)
        compare(f.harness.storedSetting("notesToBePlayed"), 100)
    }

    function test_sliderRangeAndStep() {
        const f = form()
        const slider = findChild(f.view, "sensitivitySlider")
        compare(slider.from, 0.02)
        compare(slider.to, 0.25)
        compare(slider.stepSize, 0.01)
        tap(f.view, "sensitivitySlider")
        mouseDrag(slider, slider.width / 2, slider.height / 2, -slider.width * 2, 0)
        compare(GameSettings.amplitudeThreshold, 0.02)
        mouseDrag(slider, slider.width * 0.1, slider.height / 2, slider.width * 2, 0)
        compare(GameSettings.amplitudeThreshold, 0.25)
        mouseDrag(slider, slider.width - 5, slider.height / 2, -slider.width * 0.37, 0)
        const hundredths = GameSettings.amplitudeThreshold * 100
        verify(Math.abs(hundredths - Math.round(hundredths)) < 1e-3, hundredths)
        verify(GameSettings.amplitudeThreshold > 0.02 && GameSettings.amplitudeThreshold < 0.25)
        fuzzyCompare(f.harness.storedSetting("amplitudeThreshold"), GameSettings.amplitudeThreshold, 1e-6)
    }

    function test_mailRow_data() {
        return [{ tag: "mail program", canSendMail: true }, { tag: "no mail program", canSendMail: false }]
    }

    function test_mailRow(data) {
        const f = form(data.canSendMail)
        tryCompare(findChild(f.view, "emailSupportButton"), "visible", data.canSendMail)
        compare(findChild(f.view, "supportAddressText").visible, !data.canSendMail)
        if (data.canSendMail) {
            tap(f.view, "emailSupportButton")
            tryVerify(() => visiblePopup(f.view, "mailSheet"))
            compare(f.harness.mailMessagesOpened(), 1)
            keyClick(Qt.Key_Escape)
            tryVerify(() => !f.controller.isShowingMailView)
        } else {
            tap(f.view, "supportAddressText")
            tryVerify(() => visiblePopup(f.view, "settingsAlert"))
            compare(findChild(findChild(f.view, "settingsAlert"), "alertMessage").text, "Email address copied to clipboard.")
            compare(f.harness.mailMessagesOpened(), 0)
        }
    }

    // The last string in play is refused, and the switch stays on.
    function test_lastStringIsRefused() {
        const f = form(true, { guitarStringsToAvoid: ["Low E", "A", "D", "G", "B"] })
        const highE = tap(f.view, "string-toggle-5")
        tryVerify(() => visiblePopup(f.view, "settingsAlert"))
        const alert = findChild(f.view, "settingsAlert")
        compare(alert.title, "Action not allowed")
        compare(findChild(alert, "alertMessage").text, "At least one string must be selected.")
        verify(highE.on)
        compare(GameSettings.guitarStringsToAvoid.length, 5)
        mouseClick(findChild(alert, "acceptButton"))
        tryVerify(() => !alert.visible)
        verify(!f.controller.showAlert)
    }

    // What the form changes is in the file at once.
    function test_changesAreStoredAtOnce() {
        const f = form()
        tap(f.view, "string-toggle-0")
        tap(f.view, "flatsToggle")
        tap(f.view, "note-toggle-1")          // D♭, once flats are shown
        tap(f.view, "speedPicker", "segment-0")
        tap(f.view, "ebTuningToggle")
        tap(f.view, "crashReportsToggle")     // off, then on again: the question
        tap(f.view, "crashReportsToggle")
        tryVerify(() => visiblePopup(f.view, "consentAlert"))
        mouseClick(findChild(findChild(f.view, "consentAlert"), "rejectButton"))  // "No"
        tryVerify(() => !visiblePopup(f.view, "consentAlert"))
        verify(findChild(f.view, "crashReportsToggle").on)

        compare(f.harness.storedSetting("guitarStringsToAvoid"), ["Low E"])
        compare(f.harness.storedSetting("willShowFlats"), true)
        compare(f.harness.storedSetting("notesToAvoid"), ["C♯"])
        compare(f.harness.storedSetting("noteDropFrequency"), 5.0)
        compare(f.harness.storedSetting("isEbTuning"), true)
        compare(f.harness.storedSetting("isCrashlyticsDisabled"), true)
        GameSettings.isEbTuning = false
    }

    // Tutorial, start screen, game; one reminder question; alerts over a game
    // leave it as it was.
    function test_rootFlow() {
        GameSettings.hasSeenOnboarding = false
        const harness = make(harnessComponent)
        const root = make(rootComponent, { viewModel: harness.viewModel, settingsController: harness.settingsController })
        const tutorial = findChild(root, "onboarding")
        const splash = findChild(root, "splash")
        verify(tutorial.visible && !splash.visible)
        tutorial.selectedTab = 3
        pressPageButton(findChild(tutorial, "onboardingPages"), 3)
        verify(GameSettings.hasSeenOnboarding)
        verify(!tutorial.visible && splash.visible)

        // The settings open over the start screen and close with Escape.
        mouseClick(findChild(splash, "settingsButton"))
        tryVerify(() => findChild(root, "settingsSheet").opened)
        keyClick(Qt.Key_Escape)
        tryVerify(() => !visiblePopup(root, "settingsSheet"))
        verify(!splash.showingSettings)

        harness.viewModel.showDailyReminderAlert = true
        tryVerify(() => visiblePopup(root, "startReminderPrompt"))
        verify(!visiblePopup(root, "reminderPrompt"))
        mouseClick(findChild(findChild(root, "startReminderPrompt"), "rejectButton"))
        tryVerify(() => !harness.viewModel.showDailyReminderAlert)

        mouseClick(findChild(splash, "startButton"))
        compare(harness.viewModel.phase, MainViewModel.Countdown)
        verify(findChild(root, "gameScreen").visible && !splash.visible)
        harness.viewModel.countdownEnded()
        harness.advance(3000)
        const falling = harness.viewModel.notes.rowCount()
        verify(falling > 0)

        harness.viewModel.showMicAccessAlert = true
        tryVerify(() => visiblePopup(root, "micAccessAlert"))
        compare(harness.viewModel.phase, MainViewModel.Playing)
        compare(harness.viewModel.notes.rowCount(), falling)
        keyClick(Qt.Key_Escape)
        tryVerify(() => !harness.viewModel.showMicAccessAlert)
        compare(harness.viewModel.phase, MainViewModel.Playing)
    }
}
