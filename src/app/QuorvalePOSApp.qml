pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Quorvale.Pos

ApplicationWindow {
    id: window
    objectName: "quorvale-pos-app"
    title: "Quorvale POS"
    // The whole screen it opens on: a terminal shares it with nothing, and a fixed size would cut
    // off the sign-in on a small screen.
    width: Screen.width > 0 ? Screen.width : 1280
    height: Screen.height > 0 ? Screen.height : 800
    visible: appState.windowShown
    locale: Qt.locale(appState.localeName)

    // The cashier skin in force: filled controls, focus and progress take its primary colour,
    // pages its background, text its ink. Fonts and text sizes come from the same theme.
    Material.theme: Material.Light
    Material.primary: PosTheme.primary
    Material.accent: PosTheme.primary
    Material.background: PosTheme.background
    Material.foreground: PosTheme.ink
    font: PosTheme.bodyFont

    LayoutMirroring.enabled: appState.rightToLeft
    LayoutMirroring.childrenInherit: true

    QuorvalePOSAppState {
        id: appState
    }

    POSUpdatePromptHost {
        anchors.fill: parent
        SessionGate {
            anchors.fill: parent
            onLanguageChosen: code => appState.chooseLanguage(code)
        }
    }
}
