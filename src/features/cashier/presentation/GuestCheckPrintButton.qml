import QtQuick
import Quorvale.Pos

// Prints a guest check of a settlement bill. Stands in with its caption until the ticket
// commands land; a bill below 1 shows nothing.
PosDialogButton {
    id: button

    property var billId: 0
    property string language

    objectName: "guest-check-print"
    visible: billId >= 1
    variant: "outlined"
    iconName: "receipt_long"
    text: PosI18n.t("guest_check.print")
}
