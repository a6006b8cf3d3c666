pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvale.Pos

// The Order tab of the benefits dialog: a fixed, percentage or rounding benefit on the whole
// order with its preview. Its state decides every text, value and enabled flag; this file only
// lays them out.
CashierBenefitsPage {
    id: panel

    required property CashierBenefitsDialogState dialog
    readonly property CashierBenefitsOrderPanelState order: orderState

    objectName: "benefits-order-panel"

    CashierBenefitsOrderPanelState {
        id: orderState
        dialog: panel.dialog
    }

    CashierBenefitsNotice {
        objectName: "benefits-order-lock"
        Layout.fillWidth: true
        icon: "lock"
        text: panel.order.lockText
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 8
        Repeater {
            model: panel.order.modes
            DialogModePill {
                required property var modelData
                objectName: "benefits-order-mode-" + modelData.mode
                Layout.fillWidth: true
                label: modelData.label
                selected: modelData.selected
                action: panel.order.editable ? (() => panel.order.chooseMode(modelData.mode)) : null
            }
        }
    }

    PosVirtualInputField {
        objectName: "benefits-order-fixed-amount"
        Layout.fillWidth: true
        visible: panel.order.mode === "fixed"
        controller: panel.order.amountField
        keyboardType: "decimal"
        label: panel.order.amountLabel
        suffix: panel.order.currency
        maxLength: 12
        enabled: panel.order.editable
    }

    ColumnLayout {
        Layout.fillWidth: true
        visible: panel.order.mode === "percentage"
        spacing: 8
        PosVirtualInputField {
            objectName: "benefits-order-percentage"
            Layout.fillWidth: true
            controller: panel.order.percentageField
            keyboardType: "decimal"
            label: panel.order.percentageLabel
            suffix: "%"
            maxLength: 6
            enabled: panel.order.editable
        }
        Flow {
            Layout.fillWidth: true
            spacing: 8
            Repeater {
                model: panel.order.quickPercentages
                DialogModePill {
                    required property var modelData
                    objectName: "benefits-order-percentage-" + modelData.value
                    label: modelData.label
                    action: panel.order.editable ? (() => panel.order.choosePercentage(modelData.value)) : null
                }
            }
        }
    }

    Flow {
        Layout.fillWidth: true
        visible: panel.order.mode === "rounding"
        spacing: 8
        Repeater {
            model: panel.order.roundingUnits
            DialogModePill {
                required property var modelData
                objectName: "benefits-order-rounding-" + modelData.unitMinor
                label: modelData.label
                selected: modelData.selected
                action: panel.order.editable ? (() => panel.order.chooseRoundingUnit(modelData.unitMinor)) : null
            }
        }
    }

    CashierDiscountReasonPresets {
        Layout.fillWidth: true
        dialog: panel.dialog
        field: panel.order.reasonField
        includeRounding: true
        enabled: panel.order.editable
    }

    PosVirtualInputField {
        objectName: "benefits-order-discount-reason"
        Layout.fillWidth: true
        controller: panel.order.reasonField
        keyboardType: "text"
        label: panel.order.reasonLabel
        hint: panel.order.reasonHint
        maxLength: 120
        enabled: panel.order.editable
    }

    Rectangle {
        objectName: "benefits-order-preview"
        Layout.fillWidth: true
        implicitHeight: rows.implicitHeight + 20
        radius: 8
        color: PosKit.messageFill
        border.color: PosTheme.border
        Column {
            id: rows
            anchors { left: parent.left; right: parent.right; top: parent.top; margins: 12 }
            topPadding: 2
            spacing: 4
            Repeater {
                model: panel.order.previewRows
                Column {
                    id: previewRow
                    required property var modelData
                    width: rows.width
                    spacing: 4
                    Rectangle {
                        visible: previewRow.modelData.tone === "total"
                        width: parent.width
                        height: 1
                        color: PosTheme.border
                    }
                    RowLayout {
                        width: parent.width
                        Text {
                            Layout.fillWidth: true
                            text: previewRow.modelData.label
                            color: PosKit.secondaryInk
                            font.pixelSize: previewRow.modelData.tone === "total" ? 16 : 14
                            font.weight: previewRow.modelData.tone === "total" ? 800 : 600
                            horizontalAlignment: Text.AlignLeft
                            textFormat: Text.PlainText
                        }
                        Text {
                            text: previewRow.modelData.value
                            color: previewRow.modelData.tone === "benefit" ? PosKit.danger : PosKit.valueInk
                            font.pixelSize: previewRow.modelData.tone === "total" ? 18 : 14
                            font.weight: previewRow.modelData.tone === "total" ? 900 : 700
                            textFormat: Text.PlainText
                        }
                    }
                }
            }
        }
    }


    actions: [
        PosDialogButton {
            objectName: "benefits-clear-order-discount"
            variant: "outlined"
            iconName: "undo"
            text: panel.order.clearLabel
            enabled: panel.order.canClear
            onClicked: panel.order.clear()
        },
        PosDialogButton {
            objectName: "benefits-apply-order-discount"
            iconName: "check"
            text: panel.order.applyLabel
            enabled: panel.order.canApply
            onClicked: panel.order.apply()
        }
    ]
}
