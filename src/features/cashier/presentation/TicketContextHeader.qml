import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvale.Pos

// The chips above the lines (order, table, order type) and at the end the add-items button,
// the exit of append mode, or the number of lines.
//
// The row lays itself out: nested in the context block's layout, a change that keeps its size
// (Add items giving way to Exit add items beside one chip) left the end button where it was
// never placed, over the chips.
Item {
    id: header
    objectName: "ticket-context-header"

    property var facts: ({})

    signal typeTapped()
    signal addItemsTapped()
    signal exitTapped()

    implicitWidth: row.implicitWidth
    implicitHeight: row.implicitHeight

    RowLayout {
        id: row
        anchors.fill: parent
        spacing: 6

        Flow {
            Layout.fillWidth: true
            // A Flow in a layout reports no height of its own: the foot of the chips it shows. Its
            // children's box would count a hidden chip too (the order chip, whose wrapped label
            // stands taller, or a chip last placed on a second row).
            Layout.preferredHeight: {
                let foot = 0
                for (const chip of [orderChip, tableChip, typeChip]) {
                    if (chip.visible)
                        foot = Math.max(foot, chip.y + chip.height)
                }
                return foot
            }
            spacing: 6
            CashierInfoChip {
                id: orderChip
                objectName: "ticket-order-chip"
                visible: header.facts.orderChipShown === true
                width: Math.min(implicitWidth, parent.width)
                wrap: true
                icon: "receipt"
                label: header.facts.orderChipText || ""
            }
            CashierInfoChip {
                id: tableChip
                objectName: "ticket-table-chip"
                visible: header.facts.tableChipShown === true
                width: Math.min(implicitWidth, parent.width)
                icon: "table_restaurant"
                label: header.facts.tableChipText || ""
            }
            CashierInfoChip {
                id: typeChip
                objectName: "ticket-order-type-chip"
                visible: header.facts.typeChipShown === true
                width: Math.min(implicitWidth, parent.width)
                icon: header.facts.typeChipIcon || ""
                label: header.facts.typeChipText || ""
                opacity: header.facts.typeChipEnabled ? 1 : 0.6
                MouseArea {
                    anchors.fill: parent
                    enabled: header.facts.typeChipEnabled === true
                    onClicked: header.typeTapped()
                }
            }
        }

        PosDialogButton {
            objectName: "ticket-header-add-items"
            visible: header.facts.endElement === "addItems"
            Layout.maximumWidth: header.width * 0.58
            // A label longer than its share of the row (a long language) takes a second line.
            wrapsLabel: true
            implicitHeight: Math.max(34, implicitContentHeight + 12)
            variant: "outlined"
            iconName: "playlist_add"
            text: header.facts.addItemsLabel || ""
            enabled: header.facts.addItemsEnabled === true
            ToolTip.text: header.facts.addItemsTooltip || ""
            ToolTip.visible: hovered
            ToolTip.delay: 500
            hoverEnabled: true
            onClicked: header.addItemsTapped()
        }
        PosDialogButton {
            objectName: "ticket-header-exit-append"
            visible: header.facts.endElement === "exitAppend"
            Layout.maximumWidth: header.width * 0.58
            // A label longer than its share of the row (a long language) takes a second line.
            wrapsLabel: true
            implicitHeight: Math.max(34, implicitContentHeight + 12)
            variant: "text"
            iconName: "close"
            text: header.facts.exitLabel || ""
            enabled: header.facts.exitEnabled === true
            onClicked: header.exitTapped()
        }
        Text {
            objectName: "ticket-item-count"
            visible: header.facts.endElement === "count"
            text: header.facts.itemCountText || ""
            color: PosTheme.ink
            font.pixelSize: 13
            font.weight: 700
            textFormat: Text.PlainText
        }
    }
}
