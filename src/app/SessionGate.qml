import QtQuick
import Quorvale.Pos

// Picks the top-level screen from the session phase. Each screen is loaded from its file when its
// phase comes: naming them as components here would make the engine compile every screen (the
// whole shell and its pages) before the first frame.
Item {
    id: gate
    objectName: "session-gate"

    signal languageChosen(string code)

    // Order of the session phases: loading, unpaired, locked, selectingRestaurant,
    // authenticated, demo.
    readonly property int phase: PosSession.phase

    readonly property url screenUrl: {
        switch (gate.phase) {
        case 1: return "../features/auth/presentation/TerminalActivationPage.qml"
        case 2:
        case 3: return "../features/auth/presentation/PosLoginPage.qml"
        case 4:
        case 5: return "../features/shell/presentation/PosShell.qml"
        default: return "SessionLoadingScreen.qml"
        }
    }
    // Whether the screen shown follows the cashier's language (the sign-in screens do, from
    // their creation on). Set with the screen, not bound: bindings on the phase may be updated
    // after the handler that changes the screen runs.
    property bool screenTakesLanguage: false

    function showScreen() {
        const url = Qt.resolvedUrl(gate.screenUrl)
        if (screen.source.toString() === url.toString())
            return
        gate.screenTakesLanguage = gate.phase >= 1 && gate.phase <= 3
        if (gate.screenTakesLanguage)
            screen.setSource(url, { langCode: Cashier.langCode })
        else
            screen.setSource(url)
    }
    onScreenUrlChanged: showScreen()
    Component.onCompleted: showScreen()

    Loader {
        id: screen
        anchors.fill: parent
        onLoaded: {
            if (gate.screenTakesLanguage)
                item.langCode = Qt.binding(() => Cashier.langCode)
        }
    }
    Connections {
        target: screen.item
        ignoreUnknownSignals: true
        function onLanguageChosen(code) { gate.languageChosen(code) }
    }
}
