pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvale.Pos

// The selected order: its header and note, its lines by section, the amount paid or due, the
// takeaway pickup card and the buttons of the actions offered. "Select an order" while no
// listed order is selected.
Item {
    id: panel

    required property OrdersPageState orders

    Text {
        objectName: "orders-detail-none"
        anchors.centerIn: parent
        width: parent.width - 32
        visible: !panel.orders.hasSelection
        text: panel.orders.selectOrderText
        color: ShellPalette.subtleInk
        font.pixelSize: 15
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        textFormat: Text.PlainText
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 14
        visible: panel.orders.hasSelection
        spacing: 8

        Text {
            objectName: "orders-detail-label"
            Layout.fillWidth: true
            text: panel.orders.selectedLabel
            color: PosTheme.strong
            font.pixelSize: 22
            font.weight: Font.Bold
            elide: Text.ElideRight
            horizontalAlignment: Text.AlignLeft
            textFormat: Text.PlainText
        }
        Text {
            objectName: "orders-detail-subtitle"
            Layout.fillWidth: true
            Layout.topMargin: -6
            text: panel.orders.selectedSubtitle
            color: ShellPalette.subtleInk
            font.pixelSize: 14
            elide: Text.ElideRight
            horizontalAlignment: Text.AlignLeft
            textFormat: Text.PlainText
        }

        Rectangle {
            Layout.fillWidth: true
            visible: panel.orders.noteText !== ""
            implicitHeight: note.implicitHeight + 16
            radius: 6
            color: OrdersPalette.noteFill
            border.color: OrdersPalette.noteBorder

            Text {
                id: note
                objectName: "orders-detail-note"
                anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; margins: 8 }
                text: panel.orders.noteText
                color: OrdersPalette.noteInk
                font.pixelSize: 13
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignLeft
                textFormat: Text.PlainText
            }
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: PosTheme.border
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            BusyIndicator {
                objectName: "orders-detail-progress"
                anchors.centerIn: parent
                visible: panel.orders.detailBody === "progress"
                running: visible
            }
            ColumnLayout {
                anchors.centerIn: parent
                width: parent.width
                visible: panel.orders.detailBody === "error"
                spacing: 10

                Text {
                    objectName: "orders-detail-error"
                    Layout.fillWidth: true
                    text: panel.orders.detailError
                    color: PosTheme.ink
                    font.pixelSize: 14
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignHCenter
                    textFormat: Text.PlainText
                }
                PosDialogButton {
                    objectName: "orders-detail-retry"
                    Layout.alignment: Qt.AlignHCenter
                    variant: "outlined"
                    iconName: "refresh"
                    text: panel.orders.detailRetryLabel
                    onClicked: panel.orders.retryDetail()
                }
            }
            Text {
                objectName: "orders-detail-empty"
                anchors.centerIn: parent
                width: parent.width
                visible: panel.orders.detailBody === "empty"
                text: panel.orders.noDetailsText
                color: ShellPalette.subtleInk
                font.pixelSize: 14
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                textFormat: Text.PlainText
            }
            ListView {
                objectName: "orders-detail-sections"
                anchors.fill: parent
                visible: panel.orders.detailBody === "sections"
                model: panel.orders.sections
                spacing: 10
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {}

                delegate: OrderBatchSection {
                    required property var modelData
                    width: ListView.view.width
                    entry: modelData
                    orders: panel.orders
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 8

            Text {
                objectName: "orders-detail-amount-label"
                text: panel.orders.amountLabel
                color: PosKit.secondaryInk
                font.pixelSize: 15
                textFormat: Text.PlainText
            }
            Item {
                Layout.fillWidth: true
            }
            Text {
                objectName: "orders-detail-amount"
                text: panel.orders.amountText
                color: PosTheme.strong
                font.pixelSize: 22
                font.weight: Font.Bold
                textFormat: Text.PlainText
            }
        }

        TakeawayFulfillmentCard {
            Layout.fillWidth: true
            visible: panel.orders.pickupCard.stage !== ""
            facts: panel.orders.pickupCard
            onConfirm: panel.orders.confirmPickup()
        }

        Row {
            id: actionRow
            objectName: "orders-detail-actions"
            Layout.fillWidth: true
            visible: buttons.count > 0
            spacing: 8

            Repeater {
                id: buttons
                model: panel.orders.actions

                PosDialogButton {
                    required property var modelData
                    objectName: "orders-action-" + modelData.kind
                    width: (actionRow.width - actionRow.spacing * (buttons.count - 1)) / buttons.count
                    leftPadding: 8
                    rightPadding: 8
                    variant: modelData.variant === "filled" ? "filled" : "outlined"
                    outlinedInk: modelData.variant === "danger" ? PosKit.danger : PosTheme.ink
                    iconName: modelData.icon
                    text: modelData.label
                    onClicked: panel.orders.runAction(modelData.kind)
                }
            }
        }
    }
}
