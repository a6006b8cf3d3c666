import QtQuick
import Quorvale.Pos

// The service check as a fact of the side pane.
POSAuthFactRow {
    id: fact

    property var environment
    property string langCode

    icon: status.factIcon
    label: status.statusText
    value: status.factValue
    valueColor: status.factValueColored ? status.statusColor : undefined

    PosAuthEnvironmentStatus {
        id: status
        environment: fact.environment ?? ({ loading: true })
        langCode: fact.langCode
    }
}
