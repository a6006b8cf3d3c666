import QtQuick
import QtQuick.Layouts
import Quorvale.Pos

// One payment method's card: its system figure and difference, the counted amount, and the
// reason field while the count differs. Narrow cards stack the details over the input part.
Rectangle {
    id: card

    required property ShiftPaymentBalanceInputCardState balance

    readonly property real innerWidth: width - 28
    readonly property bool stacked: balance.stacksAt(innerWidth)

    objectName: "shift-payment-balance-" + balance.paymentMethodId
    implicitHeight: column.implicitHeight + 28
    color: "white"
    radius: 8
    border.width: balance.hasDifference ? 2 : 1
    border.color: balance.hasDifference ? ShiftPalette.differenceRim : PosTheme.border

    ColumnLayout {
        id: column
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 14 }
        spacing: 12

        GridLayout {
            Layout.fillWidth: true
            columns: card.stacked ? 1 : 2
            columnSpacing: 16
            rowSpacing: 12

            // The details.
            ColumnLayout {
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignTop
                spacing: 6
                Text {
                    Layout.fillWidth: true
                    text: card.balance.label
                    color: PosKit.valueInk
                    font.pixelSize: 16
                    font.weight: 900
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignLeft
                    textFormat: Text.PlainText
                }
                Flow {
                    Layout.fillWidth: true
                    visible: card.balance.showsSystemFact || card.balance.showsDifference
                    spacing: 14
                    ShiftAmountFact {
                        objectName: "shift-system-fact"
                        visible: card.balance.showsSystemFact
                        label: card.balance.systemFactLabel
                        amount: card.balance.systemFactAmount
                    }
                    ShiftAmountFact {
                        objectName: "shift-difference-fact"
                        visible: card.balance.showsDifference
                        label: card.balance.differenceLabel
                        amount: card.balance.differenceAmount
                        highlighted: card.balance.hasDifference
                    }
                }
            }

            // The input part: the counted field, or why this method is not counted here.
            ColumnLayout {
                Layout.fillWidth: card.stacked
                Layout.preferredWidth: card.stacked ? -1 : (card.balance.requiresCount ? 190 : 330)
                Layout.maximumWidth: card.balance.requiresCount || card.stacked ? -1 : 330
                Layout.alignment: Qt.AlignTop
                spacing: 0

                PosVirtualInputField {
                    objectName: "shift-payment-counted-" + card.balance.paymentMethodId
                    visible: card.balance.requiresCount
                    Layout.fillWidth: true
                    controller: card.balance.countedField
                    keyboardType: "decimal"
                    label: card.balance.countedLabel
                    suffix: card.balance.currency
                    autofocus: card.balance.autofocus
                    maxLength: 200
                    maxLines: 1
                    errorText: card.balance.countedError
                }
                RowLayout {
                    objectName: "shift-payment-policy"
                    visible: !card.balance.requiresCount
                    Layout.fillWidth: true
                    spacing: 8
                    PosIcon {
                        Layout.alignment: Qt.AlignTop
                        name: "verified"
                        size: 18
                        color: ShiftPalette.confirmed
                    }
                    Text {
                        Layout.fillWidth: true
                        text: card.balance.policyText
                        color: PosKit.secondaryInk
                        font.pixelSize: 12
                        wrapMode: Text.Wrap
                        horizontalAlignment: Text.AlignLeft
                        textFormat: Text.PlainText
                    }
                }
            }
        }

        PosVirtualInputField {
            objectName: "shift-payment-note-" + card.balance.paymentMethodId
            visible: card.balance.showsReason
            Layout.fillWidth: true
            controller: card.balance.noteField
            keyboardType: "text"
            label: card.balance.reasonLabel
            hint: card.balance.reasonHint
            errorText: card.balance.reasonError
            maxLength: 500
            maxLines: 2
        }
    }
}
