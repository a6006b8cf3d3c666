import QtQuick
import QtQuick.Controls
import Quorvale.Pos

// Picks the top-level screen from the session phase.
Item {
    id: gate
    objectName: "session-gate"

    signal languageChosen(string code)

    // Order of the session phases: loading, unpaired, locked, selectingRestaurant,
    // authenticated, demo.
    readonly property int phase: PosSession.phase

    Loader {
        id: screen
        anchors.fill: parent
        sourceComponent: {
            switch (gate.phase) {
            case 1: return activation
            case 2:
            case 3: return login
            case 4:
            case 5: return shell
            default: return loading
            }
        }
    }

    Component {
        id: loading
        Rectangle {
            objectName: "session-loading"
            color: "#14213D"
            BusyIndicator {
                anchors.centerIn: parent
                running: true
            }
        }
    }
    Component {
        id: activation
        TerminalActivationPage {
            langCode: Cashier.langCode
            onLanguageChosen: code => gate.languageChosen(code)
        }
    }
    Component {
        id: login
        PosLoginPage {
            langCode: Cashier.langCode
            onLanguageChosen: code => gate.languageChosen(code)
        }
    }
    Component {
        id: shell
        PosShell {
            onLanguageChosen: code => gate.languageChosen(code)
        }
    }
}
