import QtQuick
import QtQuick.Layouts
import Quorvale.Pos

// Who the invoice is for, with an edit button; highlighted while a named buyer is required and
// still missing.
Rectangle {
    id: card

    property string line
    property bool highlighted: false
    signal editRequested()

    objectName: "fiscal-recipient-card"
    implicitHeight: row.implicitHeight + 20
    radius: 8
    color: highlighted ? CheckoutPalette.recipientMissingFill : CheckoutPalette.recipientFill
    border.color: highlighted ? CheckoutPalette.recipientMissingBorder : CheckoutPalette.recipientBorder

    RowLayout {
        id: row
        anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; margins: 12 }
        spacing: 12
        PosIcon {
            name: "receipt_long"
            size: 24
            color: PosTheme.ink
        }
        Column {
            Layout.fillWidth: true
            spacing: 2
            Text {
                width: parent.width
                text: PosI18n.t("fiscal.invoice_recipient")
                color: PosKit.valueInk
                font.pixelSize: 14
                font.weight: 800
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignLeft
                textFormat: Text.PlainText
            }
            Text {
                objectName: "fiscal-recipient-line"
                width: parent.width
                text: card.line
                color: PosKit.secondaryInk
                font.pixelSize: 13
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignLeft
                textFormat: Text.PlainText
            }
        }
        PosDialogButton {
            objectName: "fiscal-recipient-edit"
            variant: "outlined"
            iconName: "edit"
            text: PosI18n.t("common.edit")
            onClicked: card.editRequested()
        }
    }
}
