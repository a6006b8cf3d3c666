import QtQuick
import Quorvale.Pos

// The service pill of the top bar: a dot and text in the status colour, and the version once
// the check answered.
Rectangle {
    id: pill

    property var environment
    property string langCode

    implicitWidth: row.implicitWidth + 28
    implicitHeight: PosAuthStyle.pillHeight
    radius: height / 2
    color: "white"
    border.color: PosTheme.border
    Accessible.role: Accessible.StaticText
    Accessible.name: status.statusText + (status.versionText !== "" ? " " + status.versionText : "")

    PosAuthEnvironmentStatus {
        id: status
        environment: pill.environment ?? ({ loading: true })
        langCode: pill.langCode
    }

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 8
        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: 8
            height: 8
            radius: 4
            color: status.statusColor
        }
        Text {
            objectName: "pos-auth-service-text"
            anchors.verticalCenter: parent.verticalCenter
            text: status.statusText
            color: status.statusColor
            font.pixelSize: 13
            font.weight: Font.DemiBold
            textFormat: Text.PlainText
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            visible: text !== ""
            text: status.versionText
            color: PosAuthStyle.mutedInk
            font.pixelSize: 11
            textFormat: Text.PlainText
        }
    }
}
