import QtQuick
import QtQuick.Controls

// Pairs this device with a restaurant's terminal.
Page {
    objectName: "terminal-activation-page"
    property string langCode
    signal languageChosen(string code)

    Label {
        anchors.centerIn: parent
        text: "Quorvale POS"
        font.pixelSize: 28
    }
}
