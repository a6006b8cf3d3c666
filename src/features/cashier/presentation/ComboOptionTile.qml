import QtQuick
import Quorvale.Pos

// One component of a combo group: picture, name, description and price difference, a check
// mark when chosen, a stepper in a quantity group, and the component's own options under it.
// A sold-out component stays listed but does not react.
Rectangle {
    id: tile

    // {id, name, description, priceText, picture, placeholder, soldOut, selected, quantity,
    //  showStepper, componentGroups}
    required property var option

    signal tapped()
    signal stepped(int delta)
    signal componentTapped(var groupId, var optionId)
    signal componentStepped(var groupId, var optionId, int delta)

    implicitHeight: content.implicitHeight
    radius: 8
    color: "white"
    border.width: option.selected ? 1.5 : 1
    border.color: option.selected ? PosTheme.primary : PosTheme.border
    clip: true

    Column {
        id: content
        width: parent.width

        Item {
            id: main
            objectName: "item-spec-combo-option-" + tile.option.id
            width: parent.width
            implicitHeight: Math.max(picture.implicitHeight, texts.implicitHeight) + 16
            opacity: tile.option.soldOut ? 0.55 : 1

            ComboOptionImage {
                id: picture
                anchors.left: parent.left
                anchors.leftMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                source: tile.option.picture
                placeholder: tile.option.placeholder
            }
            Column {
                id: texts
                anchors.left: picture.right
                anchors.leftMargin: 10
                anchors.right: mark.left
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2

                Text {
                    width: parent.width
                    text: tile.option.name
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignLeft
                    wrapMode: Text.Wrap
                    font.pixelSize: 14
                    font.weight: 800
                    color: PosTheme.ink
                }
                Text {
                    width: parent.width
                    visible: text !== ""
                    text: tile.option.description
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignLeft
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    font.pixelSize: 12
                    color: PosKit.secondaryInk
                }
                Text {
                    visible: text !== ""
                    text: tile.option.priceText
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignLeft
                    font.pixelSize: 12
                    font.bold: true
                    color: PosTheme.primaryDeep
                }
            }
            PosIcon {
                id: mark
                anchors.right: parent.right
                anchors.rightMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                name: tile.option.selected ? "check_circle" : "radio_button_unchecked"
                size: 22
                color: tile.option.selected ? PosTheme.primary : "#BDBDBD"
            }
            TapHandler {
                enabled: !tile.option.soldOut
                onTapped: tile.tapped()
            }
        }

        Item {
            visible: tile.option.showStepper
            width: parent.width
            implicitHeight: visible ? stepper.implicitHeight + 8 : 0

            Row {
                id: stepper
                anchors.right: parent.right
                anchors.rightMargin: 8
                spacing: 6

                PosIconButton {
                    objectName: "item-spec-combo-minus-" + tile.option.id
                    iconName: "remove"
                    onClicked: tile.stepped(-1)
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: tile.option.quantity
                    font.pixelSize: 15
                    font.weight: 800
                    color: PosTheme.ink
                }
                PosIconButton {
                    objectName: "item-spec-combo-plus-" + tile.option.id
                    iconName: "add"
                    onClicked: tile.stepped(1)
                }
            }
        }

        ComponentSpecSelector {
            visible: tile.option.componentGroups.length > 0
            width: parent.width
            groups: tile.option.componentGroups
            keyPrefix: "item-spec-component-option-" + tile.option.id + "-"
            onOptionTapped: (groupId, optionId) => tile.componentTapped(groupId, optionId)
            onOptionStepped: (groupId, optionId, delta) => tile.componentStepped(groupId,
                                                                                 optionId, delta)
        }
    }
}
