import QtQuick
import QtQuick.Layouts
import Quorvale.Pos

// What the line list shows without lines: why, and for a dine-in table the way to the menu and,
// for an empty open session, the way to clear the table.
Item {
    id: empty
    objectName: "ticket-empty-state"

    property var facts: ({})

    signal orderTapped()
    signal clearTapped()

    ColumnLayout {
        anchors.centerIn: parent
        width: parent.width - 36
        spacing: 10
        PosIcon {
            Layout.alignment: Qt.AlignHCenter
            name: "receipt_long"
            size: 42
            color: PosTheme.primary
        }
        Text {
            objectName: "ticket-empty-message"
            Layout.fillWidth: true
            text: empty.facts.message || ""
            color: "#757575"
            font.pixelSize: 14
            font.weight: 800
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            textFormat: Text.PlainText
        }
        Flow {
            Layout.alignment: Qt.AlignHCenter
            spacing: 8
            visible: empty.facts.orderShown === true
            PosDialogButton {
                objectName: "ticket-empty-order"
                implicitWidth: Math.max(128, implicitContentWidth + 32)
                implicitHeight: 40
                iconName: "menu"
                text: empty.facts.orderLabel || ""
                onClicked: empty.orderTapped()
            }
            PosDialogButton {
                objectName: "ticket-empty-clear-table"
                visible: empty.facts.clearShown === true
                implicitWidth: Math.max(112, implicitContentWidth + 32)
                implicitHeight: 40
                variant: "outlined"
                iconName: "cleaning_services"
                text: empty.facts.clearLabel || ""
                enabled: empty.facts.clearEnabled === true
                onClicked: empty.clearTapped()
            }
        }
    }
}
