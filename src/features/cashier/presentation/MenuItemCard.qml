pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvale.Pos

// One dish of the menu grid: picture with tags, badge and sold-out veil; name, sales label,
// the quantities already on the ticket, the price with the add button (or, sold out, the button
// that puts the dish back on sale). The card itself takes no taps.
Rectangle {
    id: card

    property string itemId
    property string name
    property string priceText
    property url picture
    property string assetImage
    property var tags: []
    property string badge
    property bool soldOut
    property string soldOutLabel
    property string soldOutText
    property string salesLabel
    property string existingText
    property string addedText
    property bool highlighted
    property string accessibleLabel
    property bool canAdd
    property bool canRestore
    property string addTooltip
    property string restoreTooltip

    signal addPressed()
    signal restorePressed()

    objectName: "menu-item-card-" + itemId
    radius: 8
    clip: true
    color: highlighted ? Qt.rgba(PosTheme.primary.r, PosTheme.primary.g, PosTheme.primary.b, 0.06)
                       : "white"
    border.width: highlighted ? 2 : 1
    border.color: highlighted ? PosTheme.primary : PosTheme.border
    Behavior on color { ColorAnimation { duration: 180; easing.type: Easing.OutCubic } }
    Behavior on border.color { ColorAnimation { duration: 180; easing.type: Easing.OutCubic } }

    Accessible.role: Accessible.StaticText
    Accessible.name: accessibleLabel
    Accessible.selected: highlighted

    Item {
        id: imageArea
        x: card.border.width
        y: card.border.width
        width: card.width - 2 * card.border.width
        height: 118
        clip: true

        Rectangle {
            anchors.fill: parent
            visible: networkImage.status !== Image.Ready && assetPicture.status !== Image.Ready
            color: Qt.rgba(PosTheme.primary.r, PosTheme.primary.g, PosTheme.primary.b, 0.08)
            PosIcon {
                anchors.centerIn: parent
                name: "restaurant"
                size: 32
                color: PosTheme.primary
            }
        }
        Image {
            id: networkImage
            anchors.fill: parent
            source: card.picture
            visible: status === Image.Ready
            asynchronous: true
            fillMode: Image.PreserveAspectCrop
            sourceSize: Qt.size(Math.max(1, imageArea.width), 118)
        }
        Image {
            id: assetPicture
            anchors.fill: parent
            source: card.assetImage !== "" ? card.assetImage : ""
            visible: status === Image.Ready
            asynchronous: true
            fillMode: Image.PreserveAspectCrop
            sourceSize: Qt.size(Math.max(1, imageArea.width), 118)
        }

        Flow {
            objectName: "menu-item-tags-" + card.itemId
            x: 7
            y: 7
            width: imageArea.width - 7 - (card.badge !== "" ? 54 : 7)
            spacing: 5
            Repeater {
                model: card.tags
                delegate: Rectangle {
                    id: tag
                    required property var modelData
                    width: Math.min(92, tagRow.implicitWidth + 12)
                    height: 20
                    radius: 10
                    color: "#FCFCFC"
                    border.width: 1
                    border.color: Qt.rgba(modelData.foreground.r, modelData.foreground.g,
                                          modelData.foreground.b, 0.24)
                    Row {
                        id: tagRow
                        anchors.centerIn: parent
                        width: Math.min(implicitWidth, 80)
                        spacing: 3
                        Text {
                            text: tag.modelData.emoji
                            font.pixelSize: 11
                            textFormat: Text.PlainText
                        }
                        Text {
                            width: Math.min(implicitWidth, 80 - 14)
                            text: tag.modelData.label
                            color: tag.modelData.foreground
                            font.pixelSize: 10
                            font.weight: 800
                            elide: Text.ElideRight
                            textFormat: Text.PlainText
                        }
                    }
                }
            }
        }
        Rectangle {
            anchors { top: parent.top; right: parent.right; topMargin: 7; rightMargin: 7 }
            visible: card.badge !== ""
            width: badgeText.implicitWidth + 10
            height: 20
            radius: 4
            color: "white"
            Text {
                id: badgeText
                anchors.centerIn: parent
                text: card.badge
                color: PosTheme.primaryDeep
                font.pixelSize: 10
                font.weight: 800
                textFormat: Text.PlainText
            }
        }

        Rectangle {
            objectName: "menu-item-sold-out-" + card.itemId
            anchors.fill: parent
            visible: card.soldOut
            color: Qt.rgba(1, 1, 1, 0.48)
            Rectangle {
                anchors.centerIn: parent
                width: soldOutCaption.implicitWidth + 16
                height: 24
                radius: 4
                color: "#D32F2F"
                Text {
                    id: soldOutCaption
                    anchors.centerIn: parent
                    text: card.soldOutLabel
                    color: "white"
                    font.pixelSize: 12
                    font.weight: 900
                    textFormat: Text.PlainText
                }
            }
            Rectangle {
                anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
                height: 22
                color: "#B71C1C"
                Text {
                    objectName: "menu-item-sold-out-text-" + card.itemId
                    anchors { fill: parent; leftMargin: 8; rightMargin: 8 }
                    text: card.soldOutText
                    color: "white"
                    font.pixelSize: 11
                    font.weight: 700
                    elide: Text.ElideRight
                    verticalAlignment: Text.AlignVCenter
                    horizontalAlignment: Text.AlignLeft
                    textFormat: Text.PlainText
                }
            }
        }
    }

    ColumnLayout {
        anchors {
            left: parent.left; right: parent.right; top: imageArea.bottom; bottom: parent.bottom
            leftMargin: 12; rightMargin: 12; topMargin: 9; bottomMargin: 8
        }
        spacing: 3
        // Fixed line heights: scripts with tall fallback fonts must not push the price out.
        Text {
            Layout.fillWidth: true
            text: card.name
            color: PosTheme.ink
            font.pixelSize: 15
            font.weight: 900
            lineHeightMode: Text.FixedHeight
            lineHeight: 20
            elide: Text.ElideRight
            maximumLineCount: 1
            horizontalAlignment: Text.AlignLeft
            textFormat: Text.PlainText
        }
        Text {
            Layout.fillWidth: true
            visible: text !== ""
            text: card.salesLabel
            color: PosKit.checkoutLabel
            font.pixelSize: 10
            lineHeightMode: Text.FixedHeight
            lineHeight: 13
            elide: Text.ElideRight
            maximumLineCount: 1
            horizontalAlignment: Text.AlignLeft
            textFormat: Text.PlainText
        }
        Row {
            objectName: "menu-item-quantity-" + card.itemId
            visible: card.existingText !== "" || card.addedText !== ""
            spacing: 5
            MenuQuantityBadge {
                objectName: "menu-item-existing-" + card.itemId
                visible: card.existingText !== ""
                text: card.existingText
                emphasized: false
            }
            MenuQuantityBadge {
                objectName: "menu-item-added-" + card.itemId
                visible: card.addedText !== ""
                text: card.addedText
                emphasized: true
            }
        }
        Item { Layout.fillHeight: true }
        RowLayout {
            Layout.fillWidth: true
            Layout.preferredHeight: 30
            spacing: 6
            Text {
                Layout.fillWidth: true
                text: card.priceText
                color: PosTheme.ink
                font.pixelSize: 16
                font.weight: 900
                elide: Text.ElideRight
                maximumLineCount: 1
                horizontalAlignment: Text.AlignLeft
                textFormat: Text.PlainText
            }
            RoundButton {
                objectName: "menu-item-add-" + card.itemId
                visible: !card.soldOut
                enabled: card.canAdd
                implicitWidth: 30
                implicitHeight: 30
                padding: 0
                topInset: 0; bottomInset: 0; leftInset: 0; rightInset: 0
                focusPolicy: Qt.NoFocus
                hoverEnabled: true
                ToolTip.text: card.addTooltip
                ToolTip.visible: hovered
                ToolTip.delay: 500
                Accessible.name: card.addTooltip
                background: Rectangle {
                    radius: 15
                    color: parent.enabled ? PosTheme.primary : "#E0E0E0"
                }
                contentItem: Item {
                    PosIcon { anchors.centerIn: parent; name: "add"; size: 20; color: "white" }
                }
                onClicked: card.addPressed()
            }
            PosIconButton {
                objectName: "menu-item-restore-" + card.itemId
                visible: card.soldOut
                enabled: card.canRestore
                implicitWidth: 30
                implicitHeight: 30
                iconName: "refresh"
                iconColor: enabled ? PosTheme.primaryDeep : "#BDBDBD"
                tooltip: card.restoreTooltip
                onClicked: card.restorePressed()
            }
        }
    }
}
