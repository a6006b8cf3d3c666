import QtQuick
import QtQuick.Controls

// Staff sign-in and restaurant choice.
Page {
    objectName: "pos-login-page"
    property string langCode
    signal languageChosen(string code)

    Label {
        anchors.centerIn: parent
        text: "Quorvale POS"
        font.pixelSize: 28
    }
}
