import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Tonewise

// A modal page over the whole window that slides up from the bottom. Escape
// closes it, as its own close button does.
Popup {
    id: sheet

    parent: T.Overlay.overlay
    x: 0
    y: 0
    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    padding: 0

    background: Rectangle {
        color: Colors.dark ? "black" : "#f2f2f7"
    }

    enter: Transition {
        NumberAnimation { property: "y"; from: sheet.height; to: 0; duration: 280; easing.type: Easing.OutCubic }
    }
    exit: Transition {
        NumberAnimation { property: "y"; from: 0; to: sheet.height; duration: 220; easing.type: Easing.InCubic }
    }
}
