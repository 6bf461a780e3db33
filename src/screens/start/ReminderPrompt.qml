import QtQuick
import Tonewise

// The daily reminder question; its answers are for whoever asks it.
AlertDialog {
    title: "Daily Practice Reminder"
    message: "Would you like to receive daily reminders to practice?"
    acceptText: "Yes"
}
