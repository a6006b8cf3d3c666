import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvale.Pos

// A payment the guest makes on a phone: the amount, the code to scan, until when it is valid,
// and the buttons to print the code again or check the payment now.
ColumnLayout {
    id: panel

    // The payment as its dialog's state gives it: qrPayload, amount, validUntil, notice, and the
    // texts title, instruction, print and check.
    property var facts: ({})
    readonly property string qrPayload: facts.qrPayload ?? ""
    property color accentColor: PosTheme.primary
    // The code's side; a dialog with more above and below it gives a smaller one on a short screen.
    property int qrSize: 260
    signal printRequested()
    signal checkRequested()

    objectName: "pending-payment-panel"
    spacing: 12

    BusyIndicator {
        running: visible
        Layout.alignment: Qt.AlignHCenter
        visible: panel.qrPayload === ""
    }

    Text {
        Layout.fillWidth: true
        visible: panel.qrPayload !== ""
        text: panel.facts.title ?? ""
        color: panel.accentColor
        font.pixelSize: 18
        font.weight: 800
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        textFormat: Text.PlainText
    }
    Text {
        objectName: "pending-payment-amount"
        Layout.fillWidth: true
        visible: panel.qrPayload !== ""
        text: panel.facts.amount ?? ""
        color: PosKit.valueInk
        font.pixelSize: 30
        font.weight: 900
        horizontalAlignment: Text.AlignHCenter
        textFormat: Text.PlainText
    }
    PosQrCode {
        objectName: "pending-payment-qr"
        Layout.alignment: Qt.AlignHCenter
        visible: panel.qrPayload !== ""
        implicitWidth: panel.qrSize
        implicitHeight: panel.qrSize
        payload: panel.qrPayload
        border: 10
        Accessible.role: Accessible.Graphic
        Accessible.name: "qr code"
    }
    // What the last check found takes the instruction's place: it is the news, and the buttons
    // below stay where they were on a short screen.
    Text {
        Layout.fillWidth: true
        visible: panel.qrPayload !== "" && !notice.visible
        text: panel.facts.instruction ?? ""
        color: PosTheme.ink
        font.pixelSize: 14
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        textFormat: Text.PlainText
    }
    Text {
        id: notice
        objectName: "pending-payment-notice"
        Layout.fillWidth: true
        visible: panel.qrPayload !== "" && text !== ""
        text: panel.facts.notice ?? ""
        color: CheckoutPalette.partialInk
        font.pixelSize: 14
        font.weight: 700
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        textFormat: Text.PlainText
    }
    Text {
        objectName: "pending-payment-valid-until"
        Layout.fillWidth: true
        visible: panel.qrPayload !== "" && text !== ""
        text: panel.facts.validUntil ?? ""
        color: PosKit.secondaryInk
        font.pixelSize: 12
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        textFormat: Text.PlainText
    }
    Row {
        Layout.alignment: Qt.AlignHCenter
        visible: panel.qrPayload !== ""
        spacing: 10
        PosDialogButton {
            objectName: "pending-payment-print"
            variant: "outlined"
            iconName: "print"
            text: panel.facts.print ?? ""
            onClicked: panel.printRequested()
        }
        PosDialogButton {
            objectName: "pending-payment-check"
            variant: "filled"
            accent: panel.accentColor
            iconName: "refresh"
            text: panel.facts.check ?? ""
            onClicked: panel.checkRequested()
        }
    }
}
