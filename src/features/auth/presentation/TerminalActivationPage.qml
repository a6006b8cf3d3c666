import QtQuick
import QtQuick.Layouts
import Quorvale.Pos

// Pairs this device with a restaurant: by administrator account or by one-time code.
Item {
    id: page
    objectName: "terminal-activation-page"

    property string langCode
    signal languageChosen(string code)

    // Reading `revision` in the condition makes the binding follow finished loads (a bare
    // expression statement may be compiled away and take its dependency with it).
    readonly property var environment: PosLoginEnvironment.revision >= 0
                                       ? PosLoginEnvironment.environmentFor(PosSession.baseUrl)
                                       : ({ loading: true })

    TerminalActivationPageState {
        id: pageState
        objectName: "terminal-activation-page-state"
        session: PosSession
        langCode: page.langCode
    }

    POSAuthShell {
        anchors.fill: parent
        langCode: page.langCode
        environment: page.environment
        onLanguageChosen: code => page.languageChosen(code)

        sidePane: POSAuthVisualPanel {
            objectName: "pos-activation-operations-panel"
            caption: PosI18n.adhocText("Initial setup", "Configuración inicial", "首次设置")
            title: PosI18n.adhocText("Terminal activation", "Activación del terminal", "终端激活")
            pictureKey: "pos-activation-restaurant-visual"

            POSAuthFactRow {
                Layout.fillWidth: true
                icon: pageState.methodIcon
                label: PosI18n.adhocText("Activation method", "Método de activación", "激活方式")
                value: pageState.methodValue
            }
            POSAuthEnvironmentFact {
                Layout.fillWidth: true
                environment: page.environment
                langCode: page.langCode
            }
            POSAuthCredentialFact {
                Layout.fillWidth: true
                environment: page.environment
                langCode: page.langCode
            }
        }
        mainPane: PosActivationPanel {
            logic: pageState
        }
    }
}
