import QtQuick
import Quorvale.Pos

// Where the terminal's credentials are kept, as a fact of the side pane; hidden until known.
POSAuthFactRow {
    id: fact

    property var environment
    property string langCode

    visible: status.credentialLabel !== ""
    icon: "key"
    label: status.credentialLabel
    value: status.credentialValue
    valueColor: status.credentialWarning ? PosAuthStyle.unreachable : undefined

    PosAuthEnvironmentStatus {
        id: status
        environment: fact.environment ?? ({ loading: true })
        langCode: fact.langCode
    }
}
