import QtQuick
import QtQuick.Controls

// The main screen after sign-in.
Page {
    objectName: "pos-shell"

    Label {
        anchors.centerIn: parent
        text: "Quorvale POS"
        font.pixelSize: 28
    }
}
