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
