pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Tonewise

// The tutorial: one picture per page, turned by swiping or by each page's
// button; the last page's button ends it.
Rectangle {
    id: onboarding

    property list<string> images: ["onboarding1", "onboarding2", "onboarding3", "onboarding4"]
    property int selectedTab: 0

    signal finishOnboarding()

    color: Colors.background

    // A paged row: a swipe turns one page, and so do the arrow keys.
    ListView {
        id: pages

        objectName: "onboardingPages"
        anchors.fill: parent
        orientation: ListView.Horizontal
        snapMode: ListView.SnapOneItem
        highlightRangeMode: ListView.StrictlyEnforceRange
        highlightMoveDuration: 250
        boundsBehavior: Flickable.StopAtBounds
        focus: onboarding.visible
        keyNavigationEnabled: true
        model: onboarding.images
        currentIndex: onboarding.selectedTab
        onCurrentIndexChanged: onboarding.selectedTab = currentIndex

        delegate: Item {
            id: page

            required property string modelData
            required property int index

            readonly property bool isLast: index + 1 === onboarding.images.length

            width: pages.width
            height: pages.height

            ColumnLayout {
                anchors.fill: parent
                anchors.topMargin: 24
                anchors.leftMargin: 16
                anchors.rightMargin: 16
                spacing: 16

                Image {
                    objectName: "onboardingImage"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    source: "qrc:/qt/qml/Tonewise/images/" + page.modelData + ".svg"
                    sourceSize.width: 1200
                    fillMode: Image.PreserveAspectFit
                    smooth: true
                }

                OnboardingButtonStyle {
                    objectName: "onboardingButton"
                    Layout.alignment: Qt.AlignHCenter
                    Layout.fillWidth: true
                    Layout.maximumWidth: 200
                    Layout.bottomMargin: 60
                    title: page.isLast ? "Lets Go!" : "Next"
                    onClicked: {
                        if (page.isLast)
                            onboarding.finishOnboarding()
                        else
                            onboarding.selectedTab = onboarding.selectedTab + 1
                    }
                }
            }
        }
    }

    // The page dots, always on a background of their own.
    Rectangle {
        objectName: "pageDots"
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 16
        anchors.horizontalCenter: parent.horizontalCenter
        width: dots.implicitWidth + 20
        height: 25
        radius: height / 2
        color: Colors.dark ? Qt.rgba(1, 1, 1, 0.14) : Qt.rgba(0, 0, 0, 0.08)

        Row {
            id: dots

            anchors.centerIn: parent
            spacing: 10

            Repeater {
                model: pages.count

                Rectangle {
                    required property int index

                    width: 9
                    height: 9
                    radius: 4.5
                    color: Colors.foreground
                    opacity: index === pages.currentIndex ? 0.9 : 0.3

                    Behavior on opacity { NumberAnimation { duration: 150 } }
                }
            }
        }
    }
}
