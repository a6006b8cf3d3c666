pragma ComponentBehavior: Bound
import QtQuick
import Quorvale.Pos

// One combo group of a set: its heading, one tile per component in catalog order. It holds no
// choices: it shows the group's description from the dialog's state and reports every tap.
Rectangle {
    id: box

    // {id, name, description, requiredLabel, tiles}
    required property var group

    signal optionSelected(var optionId)
    signal optionStepped(var optionId, int delta)
    signal componentSelected(var optionId, var specGroupId, var specOptionId)
    signal componentStepped(var optionId, var specGroupId, var specOptionId, int delta)

    implicitHeight: column.implicitHeight + 24
    radius: 8
    color: "#F7F7F8"
    border.width: 1
    border.color: PosTheme.border

    Column {
        id: column
        x: 12
        y: 12
        width: box.width - 24

        Item {
            width: parent.width
            implicitHeight: Math.max(name.implicitHeight, required.implicitHeight)

            Text {
                id: name
                anchors.left: parent.left
                anchors.right: required.left
                anchors.rightMargin: 8
                text: box.group.name
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignLeft
                wrapMode: Text.Wrap
                font.pixelSize: 15
                font.weight: 800
                color: PosTheme.ink
            }
            Text {
                id: required
                anchors.right: parent.right
                anchors.verticalCenter: name.verticalCenter
                text: box.group.requiredLabel
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignLeft
                font.pixelSize: 12
                font.bold: true
                color: PosTheme.primaryDeep
            }
        }
        Text {
            width: parent.width
            visible: text !== ""
            topPadding: 3
            text: box.group.description
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignLeft
            wrapMode: Text.Wrap
            font.pixelSize: 12
            color: PosKit.secondaryInk
        }
        Item {
            width: 1
            height: 2
        }
        Repeater {
            model: box.group.tiles

            Item {
                id: slot
                required property var modelData
                width: column.width
                implicitHeight: tile.implicitHeight + 8

                ComboOptionTile {
                    id: tile
                    y: 8
                    width: parent.width
                    option: slot.modelData
                    onTapped: box.optionSelected(slot.modelData.id)
                    onStepped: delta => box.optionStepped(slot.modelData.id, delta)
                    onComponentTapped: (groupId, optionId) => box.componentSelected(
                                           slot.modelData.id, groupId, optionId)
                    onComponentStepped: (groupId, optionId, delta) => box.componentStepped(
                                            slot.modelData.id, groupId, optionId, delta)
                }
            }
        }
    }
}
