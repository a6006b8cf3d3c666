import QtQuick
import QtQuick.Controls

// Shown while the saved session is read at start.
Rectangle {
    objectName: "session-loading"
    color: "#14213D"
    BusyIndicator {
        anchors.centerIn: parent
        running: true
    }
}
