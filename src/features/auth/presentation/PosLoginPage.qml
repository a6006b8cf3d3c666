import QtQuick
import QtQuick.Layouts
import Quorvale.Pos

// Staff sign-in and the restaurant choice after a sign-in that granted several restaurants.
Item {
    id: page
    objectName: "pos-login-page"

    property string langCode
    signal languageChosen(string code)

    // The service check of the session's address.
    // Reading `revision` in the condition makes the binding follow finished loads (a bare
    // expression statement may be compiled away and take its dependency with it).
    readonly property var environment: PosLoginEnvironment.revision >= 0
                                       ? PosLoginEnvironment.environmentFor(PosSession.baseUrl)
                                       : ({ loading: true })

    PosLoginPageState {
        id: pageState
        objectName: "pos-login-page-state"
        session: PosSession
        langCode: page.langCode
    }

    POSAuthShell {
        anchors.fill: parent
        langCode: page.langCode
        environment: page.environment
        onLanguageChosen: code => page.languageChosen(code)

        sidePane: POSAuthVisualPanel {
            objectName: "pos-login-operations-panel"
            caption: PosI18n.t("login.current_restaurant")
            title: pageState.restaurantTitle
            pictureKey: "pos-login-restaurant-visual"

            POSAuthFactRow {
                Layout.fillWidth: true
                icon: "desktop"
                label: PosI18n.t("login.terminal")
                value: pageState.terminalValue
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
        mainPane: pageState.selectingRestaurant ? restaurantChoice : loginPanel
    }

    Component {
        id: loginPanel
        PosLoginPanel {
            logic: pageState
        }
    }
    Component {
        id: restaurantChoice
        PosRestaurantSelectPanel {
            session: PosSession
            langCode: page.langCode
        }
    }
}
