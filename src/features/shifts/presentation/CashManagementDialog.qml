import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvale.Pos

// Cash in and out of the drawer, opened by showCashManagementDialog. The form, then, once the
// movement is recorded, its confirmation.
PosStyledDialog {
    id: dialog

    readonly property CashManagementDialogState cash: session

    objectName: "cash-management-dialog"
    icon: "savings"
    title: cash.title
    subtitle: cash.subtitle
    maxWidth: cash.recorded ? 520 : 580
    scrollable: true

    ColumnLayout {
        spacing: 12

        Binding {
            target: dialog.cash
            property: "langCode"
            value: PosI18n.langCode
        }

        // The form.
        RowLayout {
            Layout.fillWidth: true
            visible: !dialog.cash.recorded
            spacing: 8
            DialogModePill {
                objectName: "cash-mode-in"
                label: dialog.cash.cashInLabel
                icon: "add"
                selected: dialog.cash.cashIn
                action: dialog.cash.submitting ? null : () => dialog.cash.setCashIn(true)
            }
            DialogModePill {
                objectName: "cash-mode-out"
                label: dialog.cash.cashOutLabel
                icon: "remove"
                selected: !dialog.cash.cashIn
                action: dialog.cash.submitting ? null : () => dialog.cash.setCashIn(false)
            }
            Item { Layout.fillWidth: true }
            DialogPreviewAmountCard {
                objectName: "cash-expected"
                Layout.preferredWidth: 176
                visible: dialog.cash.showsExpectedCash
                label: dialog.cash.expectedCashLabel
                amountText: dialog.cash.expectedCash
            }
        }
        Text {
            Layout.fillWidth: true
            visible: !dialog.cash.recorded
            text: dialog.cash.hint
            color: PosKit.secondaryInk
            font.pixelSize: 12
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignLeft
            textFormat: Text.PlainText
        }
        PosVirtualInputField {
            objectName: "cash-amount"
            Layout.fillWidth: true
            visible: !dialog.cash.recorded
            controller: dialog.cash.amountField
            keyboardType: "decimal"
            label: dialog.cash.amountLabel
            suffix: dialog.cash.currency
            autofocus: true
            maxLength: 200
            maxLines: 1
        }
        PosVirtualInputField {
            objectName: "cash-reason"
            Layout.fillWidth: true
            visible: !dialog.cash.recorded
            controller: dialog.cash.reasonField
            keyboardType: "text"
            label: dialog.cash.reasonLabel
            hint: dialog.cash.reasonHint
            maxLength: 200
            maxLines: 1
        }
        Text {
            objectName: "cash-error"
            Layout.fillWidth: true
            visible: !dialog.cash.recorded && dialog.cash.errorText !== ""
            text: dialog.cash.errorText
            color: PosKit.danger
            font.pixelSize: 14
            font.weight: 700
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignLeft
            textFormat: Text.PlainText
        }
        Text {
            Layout.fillWidth: true
            visible: !dialog.cash.recorded
            text: dialog.cash.note
            color: PosKit.secondaryInk
            font.pixelSize: 12
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignLeft
            textFormat: Text.PlainText
        }

        // The confirmation.
        RowLayout {
            Layout.fillWidth: true
            visible: dialog.cash.recorded
            spacing: 10
            PosIcon {
                name: "check_circle"
                size: 28
                color: ShiftPalette.confirmed
            }
            Text {
                objectName: "cash-success"
                Layout.fillWidth: true
                text: dialog.cash.successText
                color: PosKit.valueInk
                font.pixelSize: 16
                font.weight: 800
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignLeft
                textFormat: Text.PlainText
            }
        }
    }

    actions: [
        PosDialogButton {
            objectName: "cash-cancel"
            visible: !dialog.cash.recorded
            variant: "text"
            text: PosI18n.t("common.cancel")
            enabled: !dialog.cash.submitting
            onClicked: dialog.session.dismiss()
        },
        PosDialogButton {
            objectName: "cash-submit"
            visible: !dialog.cash.recorded
            variant: "filled"
            text: dialog.cash.submitLabel
            enabled: !dialog.cash.submitting
            onClicked: dialog.cash.submit()
        },
        PosDialogButton {
            objectName: "cash-done"
            visible: dialog.cash.recorded
            variant: "filled"
            text: PosI18n.t("common.done")
            onClicked: dialog.session.finish(true)
        }
    ]
}
