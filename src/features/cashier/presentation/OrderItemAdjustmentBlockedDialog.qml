import QtQuick
import Quorvale.Pos

// Why a submitted line of a paid or billed order cannot be changed here, opened by
// showOrderItemAdjustmentBlockedDialog with its texts.
PosStyledDialog {
    id: dialog

    property string body
    property string closeLabel

    objectName: "order-item-adjustment-blocked"
    icon: "receipt_long"
    accentColor: CashierAdjustmentPalette.voidAccent
    maxWidth: 480
    scrollable: true

    Text {
        text: dialog.body
        color: PosTheme.ink
        font.pixelSize: 15
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignLeft
        textFormat: Text.PlainText
    }

    actions: [
        PosDialogButton {
            objectName: "order-item-adjustment-blocked-close"
            text: dialog.closeLabel
            onClicked: dialog.session.finish(true)
        }
    ]
}
