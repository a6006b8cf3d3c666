import QtQuick
import QtQuick.Controls
import Quorvale.Pos

// Prints the unpaid guest check of a settlement bill; busy while its request runs. A bill below
// 1 shows nothing.
PosDialogButton {
    id: button

    property var billId: 0
    property string language

    // The staff member was signed out: the holding dialog closes.
    signal closeRequested()

    objectName: "settlement-print-guest-check"
    visible: billId >= 1
    enabled: !logic.printing
    implicitHeight: Math.max(46, PosKit.actionButtonHeight)
    variant: "outlined"
    iconName: logic.printing ? "" : "receipt_long"
    text: logic.label

    GuestCheckPrintButtonState {
        id: logic
        billId: Number(button.billId)
        langCode: button.language
        onCloseRequested: button.closeRequested()
    }

    BusyIndicator {
        anchors { verticalCenter: parent.verticalCenter; left: parent.left; leftMargin: 12 }
        width: 16
        height: 16
        visible: logic.printing
        running: visible
    }

    onClicked: logic.press(button)
}
