pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Quorvale.Pos

ApplicationWindow {
    id: window
    objectName: "quorvale-pos-app"
    title: "Quorvale POS"
    width: 1280
    height: 800
    visible: true
    locale: Qt.locale(appState.localeName)

    Material.theme: Material.Light

    LayoutMirroring.enabled: appState.rightToLeft
    LayoutMirroring.childrenInherit: true

    QuorvalePOSAppState {
        id: appState
    }

    SessionGate {
        anchors.fill: parent
        onLanguageChosen: code => appState.chooseLanguage(code)
    }
}
