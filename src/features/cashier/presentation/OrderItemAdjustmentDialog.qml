pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvale.Pos

// Voiding or reducing a submitted line, opened by showOrderItemAdjustmentDialog. Its state
// decides every text, amount and choice; this file only lays them out.
PosStyledDialog {
    id: dialog

    readonly property OrderItemAdjustmentDialogState form: session

    objectName: "order-item-adjustment-dialog"
    icon: form.icon
    title: form.title
    subtitle: form.lineName
    accentColor: form.isVoid ? CashierAdjustmentPalette.voidAccent : PosTheme.primary
    maxWidth: 560
    bodyPadding: 18
    scrollable: true
    closesOnOutsideTap: false

    ColumnLayout {
        spacing: 14

        // The line, what goes and what it is worth.
        Rectangle {
            objectName: "order-item-adjustment-summary"
            Layout.fillWidth: true
            implicitHeight: summary.implicitHeight + 24
            radius: 8
            color: PosKit.messageFill
            border.color: PosTheme.border

            RowLayout {
                id: summary
                anchors { left: parent.left; right: parent.right; top: parent.top; margins: 12 }
                spacing: 12
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 4
                    Text {
                        Layout.fillWidth: true
                        text: dialog.form.lineName
                        color: PosTheme.ink
                        font.pixelSize: 16
                        font.weight: 800
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        horizontalAlignment: Text.AlignLeft
                        textFormat: Text.PlainText
                    }
                    Text {
                        Layout.fillWidth: true
                        text: dialog.form.currentQuantityText
                        color: PosKit.secondaryInk
                        font.pixelSize: 13
                        horizontalAlignment: Text.AlignLeft
                        textFormat: Text.PlainText
                    }
                }
                ColumnLayout {
                    spacing: 2
                    Text {
                        objectName: "order-item-adjustment-delta"
                        Layout.alignment: Qt.AlignRight
                        // The minus stays before the count in right-to-left languages too.
                        text: "\u200E" + dialog.form.deltaText
                        color: CashierAdjustmentPalette.voidAccent
                        font.pixelSize: 20
                        font.weight: 900
                        textFormat: Text.PlainText
                    }
                    Text {
                        objectName: "order-item-adjustment-amount"
                        Layout.alignment: Qt.AlignRight
                        text: dialog.form.amountDeltaText
                        color: CashierAdjustmentPalette.voidAccent
                        font.pixelSize: 14
                        font.weight: 700
                        textFormat: Text.PlainText
                    }
                    Text {
                        Layout.alignment: Qt.AlignRight
                        visible: text !== ""
                        text: dialog.form.newQuantityText
                        color: PosKit.secondaryInk
                        font.pixelSize: 13
                        textFormat: Text.PlainText
                    }
                }
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            visible: dialog.form.showQuantityChoice
            spacing: 6
            Text {
                Layout.fillWidth: true
                text: dialog.form.quantityLabel
                color: PosKit.valueInk
                font.pixelSize: 14
                font.weight: 800
                horizontalAlignment: Text.AlignLeft
                textFormat: Text.PlainText
            }
            ComboBox {
                objectName: "order-item-adjustment-quantity"
                Layout.fillWidth: true
                model: dialog.form.quantityOptions
                textRole: "label"
                valueRole: "value"
                currentIndex: dialog.form.remainingQuantity
                onActivated: index => dialog.form.remainingQuantity = index
            }
        }

        Text {
            Layout.fillWidth: true
            text: dialog.form.reasonLabel
            color: PosKit.valueInk
            font.pixelSize: 14
            font.weight: 800
            horizontalAlignment: Text.AlignLeft
            textFormat: Text.PlainText
        }

        Flow {
            Layout.fillWidth: true
            spacing: 8
            Repeater {
                model: dialog.form.reasons
                Rectangle {
                    id: chip
                    required property var modelData
                    required property int index
                    objectName: "order-item-adjustment-reason-" + modelData.code
                    readonly property bool soldOut: modelData.soldOutTone
                    implicitWidth: chipText.implicitWidth + 28
                    implicitHeight: PosKit.pillHeight
                    radius: height / 2
                    color: modelData.selected
                           ? (soldOut ? CashierAdjustmentPalette.soldOutFill : PosTheme.surfaceTint)
                           : "white"
                    border.width: modelData.selected ? 2 : 1
                    border.color: modelData.selected
                                  ? (soldOut ? CashierAdjustmentPalette.soldOutBorder : PosTheme.primary)
                                  : PosTheme.border
                    Accessible.role: Accessible.Button
                    Accessible.name: modelData.label
                    Accessible.checkable: true
                    Accessible.checked: modelData.selected
                    Text {
                        id: chipText
                        anchors.centerIn: parent
                        text: chip.modelData.label
                        color: chip.soldOut ? CashierAdjustmentPalette.soldOutInk
                                            : (chip.modelData.selected ? PosTheme.primaryDeep : PosTheme.ink)
                        font.pixelSize: 14
                        font.weight: chip.modelData.selected ? 800 : 500
                        textFormat: Text.PlainText
                    }
                    TapHandler {
                        onTapped: dialog.form.selectReason(chip.index)
                    }
                }
            }
        }

        Rectangle {
            objectName: "order-item-adjustment-sold-out"
            Layout.fillWidth: true
            visible: dialog.form.showSoldOutPanel
            implicitHeight: soldOutColumn.implicitHeight + 24
            radius: 8
            color: CashierAdjustmentPalette.markFill
            border.color: CashierAdjustmentPalette.markBorder

            ColumnLayout {
                id: soldOutColumn
                anchors { left: parent.left; right: parent.right; top: parent.top; margins: 12 }
                spacing: 8
                RowLayout {
                    Layout.fillWidth: true
                    Text {
                        Layout.fillWidth: true
                        text: dialog.form.markSoldOutLabel
                        color: PosTheme.ink
                        font.pixelSize: 14
                        font.weight: 700
                        wrapMode: Text.Wrap
                        horizontalAlignment: Text.AlignLeft
                        textFormat: Text.PlainText
                    }
                    Switch {
                        objectName: "order-item-adjustment-mark-sold-out"
                        checked: dialog.form.markSoldOut
                        onToggled: dialog.form.markSoldOut = checked
                    }
                }
                RowLayout {
                    Layout.fillWidth: true
                    visible: dialog.form.markSoldOut
                    spacing: 8
                    DialogModePill {
                        objectName: "order-item-adjustment-business-day"
                        Layout.fillWidth: true
                        label: dialog.form.businessDayLabel
                        selected: dialog.form.soldOutMode === "business_day"
                        action: () => dialog.form.soldOutMode = "business_day"
                    }
                    DialogModePill {
                        objectName: "order-item-adjustment-manual"
                        Layout.fillWidth: true
                        label: dialog.form.manualLabel
                        selected: dialog.form.soldOutMode === "manual"
                        action: () => dialog.form.soldOutMode = "manual"
                    }
                }
                Text {
                    objectName: "order-item-adjustment-sold-out-hint"
                    Layout.fillWidth: true
                    visible: dialog.form.markSoldOut
                    text: dialog.form.soldOutHint
                    color: PosKit.secondaryInk
                    font.pixelSize: 13
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignLeft
                    textFormat: Text.PlainText
                }
            }
        }

        PosVirtualInputField {
            objectName: "order-item-adjustment-note"
            Layout.fillWidth: true
            controller: dialog.form.noteField
            label: dialog.form.noteLabel
            errorText: dialog.form.noteError
            maxLength: 255
            maxLines: 3
        }
    }

    actions: [
        PosDialogButton {
            objectName: "order-item-adjustment-cancel"
            variant: "text"
            text: dialog.form.cancelLabel
            onClicked: dialog.form.cancel()
        },
        PosDialogButton {
            objectName: "order-item-adjustment-confirm"
            iconName: dialog.form.icon
            accent: dialog.form.isVoid ? CashierAdjustmentPalette.voidAccent : PosTheme.primary
            text: dialog.form.confirmLabel
            onClicked: dialog.form.confirm()
        }
    ]
}
