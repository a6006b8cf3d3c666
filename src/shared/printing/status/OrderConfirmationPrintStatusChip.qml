import QtQuick
import QtQuick.Layouts
import Quorvale.Pos

// How far an order's confirmation print got, at a glance: an icon and the status text on one
// line of a pill whose colours carry the state. `orderConfirmationPrint` is the order's
// "order_confirmation_print" member as the service sent it.
Rectangle {
    id: chip

    property var orderConfirmationPrint: null

    implicitWidth: row.implicitWidth + 22
    implicitHeight: 28
    radius: height / 2
    color: status.background
    Accessible.role: Accessible.StaticText
    Accessible.name: status.statusText

    OrderConfirmationPrintStatusView {
        id: status
        orderConfirmationPrint: chip.orderConfirmationPrint ?? null
        langCode: PosI18n.langCode
    }

    RowLayout {
        id: row
        anchors { fill: parent; leftMargin: 10; rightMargin: 12 }
        spacing: 6

        PosIcon {
            objectName: "order-confirmation-print-chip-icon"
            Layout.preferredWidth: 16
            Layout.preferredHeight: 16
            size: 16
            color: status.foreground
            name: status.icon
        }

        Text {
            objectName: "order-confirmation-print-chip-text"
            Layout.fillWidth: true
            text: status.statusText
            color: status.foreground
            font.pixelSize: 13
            font.weight: 800
            elide: Text.ElideRight
            maximumLineCount: 1
            textFormat: Text.PlainText
        }
    }
}
