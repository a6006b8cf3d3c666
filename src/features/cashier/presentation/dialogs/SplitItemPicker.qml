pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvale.Pos

// The split by item of the split dialog: the items to pick and the groups already made.
ColumnLayout {
    id: pane

    required property SplitDialogState split
    readonly property string mode: split.mode

    objectName: "split-items-picker"
    visible: pane.mode === "byItem"
    spacing: 8
    Text {
        Layout.fillWidth: true
        text: PosI18n.t("split.item_picker_hint")
        color: PosKit.secondaryInk
        font.pixelSize: 13
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignLeft
        textFormat: Text.PlainText
    }
    Flow {
        objectName: "split-item-groups"
        Layout.fillWidth: true
        visible: pane.split.itemGroupChips.length > 0
        spacing: 8
        Repeater {
            model: pane.mode === "byItem" ? pane.split.itemGroupChips : []
            Rectangle {
                id: groupChip
                required property var modelData
                required property int index
                objectName: "split-item-group-" + index
                implicitWidth: groupRow.implicitWidth + 16
                implicitHeight: 36
                radius: 18
                color: Qt.rgba(PosTheme.primary.r, PosTheme.primary.g, PosTheme.primary.b, 0.12)
                border.color: PosTheme.primary
                Row {
                    id: groupRow
                    anchors.centerIn: parent
                    spacing: 4
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: groupChip.modelData.text
                        color: PosKit.valueInk
                        font.pixelSize: 13
                        font.weight: 700
                        textFormat: Text.PlainText
                    }
                    PosIconButton {
                        objectName: "split-item-group-remove-" + groupChip.index
                        width: 28
                        height: 28
                        iconName: "close"
                        tooltip: PosI18n.t("split.remove_item_group")
                        onClicked: pane.split.removeItemGroup(groupChip.index)
                    }
                }
            }
        }
    }
    Repeater {
        model: pane.mode === "byItem" ? pane.split.itemLines : []
        RowLayout {
            id: lineRow
            required property var modelData
            required property int index
            objectName: "split-item-" + index
            Layout.fillWidth: true
            spacing: 8
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Text {
                    Layout.fillWidth: true
                    text: lineRow.modelData.name
                    color: PosTheme.ink
                    font.pixelSize: 15
                    font.weight: 700
                    elide: Text.ElideRight
                    horizontalAlignment: Text.AlignLeft
                    textFormat: Text.PlainText
                }
                Text {
                    Layout.fillWidth: true
                    text: lineRow.modelData.totalText
                    color: PosKit.secondaryInk
                    font.pixelSize: 13
                    horizontalAlignment: Text.AlignLeft
                    textFormat: Text.PlainText
                }
            }
            CheckBox {
                objectName: "split-item-check-" + lineRow.index
                visible: !lineRow.modelData.whole
                checked: lineRow.modelData.checked
                onToggled: pane.split.setLinePicked(lineRow.index, checked)
            }
            PosIconButton {
                objectName: "split-item-minus-" + lineRow.index
                visible: lineRow.modelData.whole
                enabled: lineRow.modelData.canLower
                iconName: "remove_circle_outline"
                iconColor: enabled ? PosTheme.primaryDeep : PosKit.disabledIcon
                onClicked: pane.split.lowerPick(lineRow.index)
            }
            Text {
                visible: lineRow.modelData.whole
                text: lineRow.modelData.pickedText
                color: lineRow.modelData.picking ? PosTheme.primaryDeep : PosKit.secondaryInk
                font.pixelSize: 15
                font.weight: 800
                textFormat: Text.PlainText
            }
            PosIconButton {
                objectName: "split-item-plus-" + lineRow.index
                visible: lineRow.modelData.whole
                enabled: lineRow.modelData.canRaise
                iconName: "add_circle_outline"
                iconColor: enabled ? PosTheme.primaryDeep : PosKit.disabledIcon
                onClicked: pane.split.raisePick(lineRow.index)
            }
        }
    }
    PosDialogButton {
        objectName: "split-add-item-group"
        Layout.fillWidth: true
        enabled: pane.split.canAddItemGroup
        variant: "outlined"
        iconName: "playlist_add"
        text: PosI18n.t("split.add_item_group")
        onClicked: pane.split.addItemGroup()
    }
    DialogCheckoutRow {
        objectName: "split-estimate-total"
        Layout.fillWidth: true
        label: PosI18n.t("split.estimate_total")
        valueText: pane.split.estimateText
    }
}
