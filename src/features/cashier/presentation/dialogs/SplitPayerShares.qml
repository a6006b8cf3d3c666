pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Quorvale.Pos

// The equal and the amount split of the split dialog: the guest count of an equal split, one
// row per share and their total.
ColumnLayout {
    id: pane

    required property SplitDialogState split
    readonly property string mode: split.mode
    readonly property bool payerMode: mode === "equal" || mode === "amount"

    visible: pane.payerMode
    spacing: 12

    // Equal split: the guest count.
    RowLayout {
        objectName: "split-guests"
        Layout.fillWidth: true
        visible: pane.mode === "equal"
        spacing: 10
        Text {
            Layout.fillWidth: true
            text: PosI18n.t("split.guests")
            color: PosTheme.ink
            font.pixelSize: 15
            font.weight: 700
            horizontalAlignment: Text.AlignLeft
            textFormat: Text.PlainText
        }
        PosIconButton {
            objectName: "split-guests-minus"
            iconName: "remove_circle_outline"
            enabled: pane.split.canRemoveGuest
            iconColor: enabled ? PosTheme.primaryDeep : PosKit.disabledIcon
            onClicked: pane.split.changeGuests(-1)
        }
        Text {
            objectName: "split-guest-count"
            text: pane.split.guestCount
            color: PosTheme.ink
            font.pixelSize: 18
            font.weight: 800
            textFormat: Text.PlainText
        }
        PosIconButton {
            objectName: "split-guests-plus"
            iconName: "add_circle_outline"
            enabled: pane.split.canAddGuest
            iconColor: enabled ? PosTheme.primaryDeep : PosKit.disabledIcon
            onClicked: pane.split.changeGuests(1)
        }
    }

    // Equal and amount split: one row per share.
    ColumnLayout {
        objectName: "split-share-rows"
        Layout.fillWidth: true
        visible: pane.payerMode
        spacing: 6
        Repeater {
            model: pane.payerMode ? pane.split.shareRows : []
            RowLayout {
                id: shareRow
                required property var modelData
                required property int index
                objectName: "split-share-" + index
                Layout.fillWidth: true
                spacing: 10
                Text {
                    Layout.preferredWidth: 90
                    text: shareRow.modelData.label
                    color: PosTheme.ink
                    font.pixelSize: 15
                    font.weight: 700
                    elide: Text.ElideRight
                    horizontalAlignment: Text.AlignLeft
                    textFormat: Text.PlainText
                }
                Text {
                    Layout.fillWidth: true
                    visible: pane.mode === "equal"
                    text: shareRow.modelData.amountText
                    color: PosKit.valueInk
                    font.pixelSize: 15
                    font.weight: 800
                    horizontalAlignment: Text.AlignRight
                    textFormat: Text.PlainText
                }
                PosVirtualInputField {
                    objectName: "split-share-amount-" + shareRow.index
                    Layout.fillWidth: true
                    visible: pane.mode === "amount"
                    controller: pane.split.amountFields[shareRow.index] ?? null
                    keyboardType: "decimal"
                    suffix: pane.split.currency
                    maxLength: 200
                    maxLines: 1
                }
                PosIconButton {
                    objectName: "split-share-remove-" + shareRow.index
                    visible: shareRow.modelData.removable
                    iconName: "delete_outline"
                    iconColor: PosKit.danger
                    onClicked: pane.split.removePayer(shareRow.index)
                }
            }
        }
    }

    PosDialogButton {
        objectName: "split-add-payer"
        Layout.fillWidth: true
        visible: pane.mode === "amount"
        enabled: pane.split.canAddPayer
        variant: "outlined"
        iconName: "person_add"
        text: PosI18n.t("split.add_payer")
        onClicked: pane.split.addPayer()
    }

    DialogCheckoutRow {
        objectName: "split-share-total"
        Layout.fillWidth: true
        visible: pane.payerMode
        label: PosI18n.t("split.share_total")
        valueText: pane.split.shareTotalText
    }
}
