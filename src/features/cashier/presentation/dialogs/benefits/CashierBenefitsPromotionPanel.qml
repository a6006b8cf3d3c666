pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvale.Pos

// The Promo code tab of the benefits dialog: the code field, its outcome and the chosen member
// coupon. Its state decides every text and enabled flag; this file only lays them out.
CashierBenefitsPage {
    id: panel

    required property CashierBenefitsDialogState dialog
    readonly property CashierBenefitsPromotionPanelState promotion: promotionState

    objectName: "benefits-promotion-panel"

    CashierBenefitsPromotionPanelState {
        id: promotionState
        dialog: panel.dialog
    }

    CashierBenefitsNotice {
        objectName: "benefits-promotion-lock"
        Layout.fillWidth: true
        icon: "lock"
        text: panel.promotion.lockText
    }

    CashierBenefitsNotice {
        Layout.fillWidth: true
        icon: "auto_awesome"
        tone: "info"
        text: panel.promotion.automaticNotice
    }

    PosVirtualInputField {
        objectName: "benefits-promotion-code-input"
        Layout.fillWidth: true
        controller: panel.promotion.codeField
        keyboardType: "code"
        leadingIcon: "confirmation_number"
        label: panel.promotion.codeLabel
        hint: panel.promotion.codeHint
        maxLength: 64
        enabled: panel.promotion.fieldEnabled
        onSubmitted: panel.promotion.submitField()
    }


    CashierBenefitsNotice {
        objectName: "benefits-promotion-status"
        Layout.fillWidth: true
        icon: panel.promotion.statusKind === "valid" ? "verified"
              : panel.promotion.statusKind === "error" ? "error" : "info"
        tone: panel.promotion.statusKind === "valid" ? "green"
              : panel.promotion.statusKind === "error" ? "red" : "info"
        text: panel.promotion.statusText
    }

    CashierBenefitsNotice {
        objectName: "benefits-promotion-coupon"
        Layout.fillWidth: true
        icon: "loyalty"
        tone: "info"
        text: panel.promotion.couponText
    }

    actions: [
        PosDialogButton {
            objectName: "benefits-remove-promotion"
            variant: "outlined"
            iconName: "delete"
            text: panel.promotion.removeLabel
            enabled: panel.promotion.canRemove
            onClicked: panel.promotion.remove()
        },
        PosDialogButton {
            id: validateButton
            objectName: "benefits-validate-promotion"
            iconName: panel.promotion.busy ? "" : "verified"
            text: panel.promotion.validateLabel
            enabled: panel.promotion.canValidate
            onClicked: panel.promotion.validate()
            BusyIndicator {
                anchors { verticalCenter: parent.verticalCenter; left: parent.left; leftMargin: 4 }
                width: 22
                height: 22
                visible: panel.promotion.busy
                running: visible
            }
        }
    ]
}
