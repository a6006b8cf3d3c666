pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvale.Pos

// The Item tab of the benefits dialog: a gift or a discount on the selected line. Its state
// decides every text, value and enabled flag; this file only lays them out.
CashierBenefitsPage {
    id: panel

    required property CashierBenefitsDialogState dialog
    readonly property CashierBenefitsItemPanelState item: itemState

    objectName: "benefits-item-panel"

    CashierBenefitsItemPanelState {
        id: itemState
        dialog: panel.dialog
    }

    // The selected line: name × quantity, and its amount.
    Rectangle {
        Layout.fillWidth: true
        implicitHeight: 52
        radius: 8
        color: PosKit.messageFill
        border.color: PosTheme.border
        RowLayout {
            anchors { fill: parent; leftMargin: 14; rightMargin: 14 }
            spacing: 10
            PosIcon {
                visible: panel.item.hasLine
                name: "lunch_dining"
                size: 20
                color: PosTheme.primaryDeep
            }
            Text {
                objectName: "benefits-item-summary"
                Layout.fillWidth: true
                text: panel.item.summaryName
                color: PosKit.valueInk
                font.pixelSize: 15
                font.weight: 800
                elide: Text.ElideRight
                maximumLineCount: 1
                horizontalAlignment: Text.AlignLeft
                textFormat: Text.PlainText
            }
            Text {
                text: panel.item.summaryAmount
                color: PosTheme.primaryDeep
                font.pixelSize: 15
                font.weight: 800
                textFormat: Text.PlainText
            }
        }
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 8
        DialogModePill {
            objectName: "benefits-mode-gift"
            Layout.fillWidth: true
            // Equal halves whatever the labels.
            Layout.preferredWidth: 1
            icon: "card_giftcard"
            label: panel.item.giftChoiceLabel
            selected: panel.item.mode === "gift"
            action: panel.item.giftChoiceEnabled ? (() => panel.item.chooseMode("gift")) : null
        }
        DialogModePill {
            objectName: "benefits-mode-discount"
            Layout.fillWidth: true
            // Equal halves whatever the labels.
            Layout.preferredWidth: 1
            icon: "sell"
            label: panel.item.discountChoiceLabel
            selected: panel.item.mode === "discount"
            action: panel.item.discountChoiceEnabled ? (() => panel.item.chooseMode("discount")) : null
        }
    }

    CashierBenefitsNotice {
        objectName: "benefits-item-notice"
        Layout.fillWidth: true
        icon: "info"
        text: panel.item.form === "notice" ? panel.item.noticeText : ""
    }

    CashierBenefitsNotice {
        objectName: "benefits-item-denied"
        Layout.fillWidth: true
        icon: "lock"
        text: panel.item.form === "denied" ? panel.item.deniedText : ""
    }

    // The discount form.
    ColumnLayout {
        Layout.fillWidth: true
        visible: panel.item.form === "discount"
        spacing: 12

        PosVirtualInputField {
            objectName: "benefits-item-discount-amount"
            Layout.fillWidth: true
            controller: panel.item.amountField
            keyboardType: "decimal"
            label: panel.item.amountLabel
            suffix: panel.item.currency
            maxLength: 12
            enabled: !panel.item.busy
        }

        CashierDiscountReasonPresets {
            Layout.fillWidth: true
            dialog: panel.dialog
            field: panel.item.discountReasonField
            enabled: panel.item.presetsEnabled
        }

        PosVirtualInputField {
            objectName: "benefits-item-discount-reason"
            Layout.fillWidth: true
            controller: panel.item.discountReasonField
            keyboardType: "text"
            label: panel.item.discountReasonLabel
            hint: panel.item.discountReasonHint
            maxLength: 120
            enabled: !panel.item.busy
        }

        DialogPreviewAmountCard {
            objectName: "benefits-item-due-after"
            Layout.fillWidth: true
            label: panel.item.dueAfterLabel
            amountText: panel.item.dueAfterText
        }

        CashierBenefitsNotice {
            objectName: "benefits-item-discount-draft-note"
            Layout.fillWidth: true
            icon: "edit_note"
            tone: "info"
            text: panel.item.draftNote
        }
        CashierBenefitsNotice {
            objectName: "benefits-item-discount-limit"
            Layout.fillWidth: true
            icon: "admin_panel_settings"
            text: panel.item.limitText
        }
        CashierBenefitsNotice {
            objectName: "benefits-item-discount-feedback"
            Layout.fillWidth: true
            icon: panel.item.feedbackIcon
            tone: "green"
            text: panel.item.feedbackText
        }
        CashierBenefitsNotice {
            objectName: "benefits-item-discount-error"
            Layout.fillWidth: true
            icon: "error"
            tone: "red"
            text: panel.item.errorText
        }
        CashierBenefitsNotice {
            Layout.fillWidth: true
            icon: "swap_horiz"
            text: panel.item.giftReplacedNotice
        }
    }

    // The gift form.
    ColumnLayout {
        Layout.fillWidth: true
        visible: panel.item.form === "gift"
        spacing: 12

        Text {
            Layout.fillWidth: true
            text: panel.item.giftReasonHeading
            color: PosKit.valueInk
            font.pixelSize: 15
            font.weight: 800
            horizontalAlignment: Text.AlignLeft
            textFormat: Text.PlainText
        }

        Flow {
            Layout.fillWidth: true
            spacing: 8
            Repeater {
                model: panel.item.giftReasons
                DialogModePill {
                    required property var modelData
                    objectName: "benefits-gift-reason-" + modelData.code
                    label: modelData.label
                    selected: modelData.selected
                    action: panel.item.canApplyGift
                            ? (() => panel.item.chooseGiftReason(modelData.code)) : null
                }
            }
        }

        PosVirtualInputField {
            objectName: "benefits-gift-custom-reason"
            Layout.fillWidth: true
            visible: panel.item.showsCustomReason
            controller: panel.item.customReasonField
            keyboardType: "text"
            label: panel.item.customReasonLabel
            maxLength: 120
        }

        CashierBenefitsNotice {
            Layout.fillWidth: true
            icon: "swap_horiz"
            text: panel.item.discountReplacedNotice
        }
    }

    actions: [
        PosDialogButton {
            visible: panel.item.form === "discount"
            objectName: "benefits-clear-item-discount"
            variant: "outlined"
            iconName: "undo"
            text: panel.item.clearDiscountLabel
            enabled: panel.item.canClearDiscount
            onClicked: panel.item.clearDiscount()
        },
        PosDialogButton {
            visible: panel.item.form === "discount"
            objectName: "benefits-apply-item-discount"
            iconName: "check"
            text: panel.item.applyDiscountLabel
            enabled: panel.item.canApplyDiscount
            onClicked: panel.item.applyDiscount()
        },
        PosDialogButton {
            visible: panel.item.form === "gift"
            objectName: "benefits-remove-gift"
            variant: "outlined"
            iconName: "undo"
            text: panel.item.removeGiftLabel
            enabled: panel.item.canRemoveGift
            onClicked: panel.item.removeGift()
        },
        PosDialogButton {
            visible: panel.item.form === "gift"
            objectName: "benefits-apply-gift"
            iconName: "check"
            text: panel.item.applyGiftLabel
            enabled: panel.item.canApplyGift
            onClicked: panel.item.applyGift()
        }
    ]
}
