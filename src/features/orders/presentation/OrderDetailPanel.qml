pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvale.Pos

// The selected order: its header and note, its lines by section and the takeaway pickup card,
// then at the foot the amount paid or due and the buttons of the actions offered. "Select an
// order" while no listed order is selected.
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

        // Above the amount: the header, the note, the lines and the pickup card. Where the panel
        // is too short for them they scroll together, so that the lines keep a readable height;
        // the amount and the buttons stay at the foot.
        Flickable {
            id: scroller
            objectName: "orders-detail-scroller"
            readonly property bool scrolls: contentHeight > height
            // Another order is read from its top.
            readonly property real shownOrder: panel.orders.selectedOrderId
            onShownOrderChanged: contentY = 0
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: width
            contentHeight: body.height
            flickableDirection: Flickable.VerticalFlick
            interactive: scrolls
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            ScrollBar.vertical: ScrollBar {
                id: scrollBar
                policy: scroller.scrolls ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
            }

            ColumnLayout {
                id: body
                // Beside the scroll bar while it shows, which stands at the panel's end.
                readonly property real barRoom: scroller.scrolls ? scrollBar.width + 4 : 0
                x: scroller.LayoutMirroring.enabled ? barRoom : 0
                width: scroller.width - barRoom
                height: Math.max(scroller.height, implicitHeight)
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

                // The body takes what room is left, and at least what it shows.
                Item {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    implicitHeight: {
                        switch (panel.orders.detailBody) {
                        case "progress": return progress.implicitHeight
                        case "error": return failure.implicitHeight
                        case "empty": return empty.implicitHeight
                        case "sections": return sections.implicitHeight
                        default: return 0
                        }
                    }

                    BusyIndicator {
                        id: progress
                        objectName: "orders-detail-progress"
                        anchors.centerIn: parent
                        visible: panel.orders.detailBody === "progress"
                        running: visible
                    }
                    ColumnLayout {
                        id: failure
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
                        id: empty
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
                    Column {
                        id: sections
                        objectName: "orders-detail-sections"
                        anchors { left: parent.left; right: parent.right; top: parent.top }
                        visible: panel.orders.detailBody === "sections"
                        spacing: 10

                        Repeater {
                            model: panel.orders.sections

                            OrderBatchSection {
                                required property var modelData
                                width: sections.width
                                entry: modelData
                                orders: panel.orders
                            }
                        }
                    }
                }

                TakeawayFulfillmentCard {
                    Layout.fillWidth: true
                    visible: panel.orders.pickupCard.stage !== ""
                    // Messages at the foot of the window leave its button clear.
                    PosKeepClear.enabled: true
                    facts: panel.orders.pickupCard
                    onConfirm: panel.orders.confirmPickup()
                }
            }
        }

        // Where the lines cost more than the order, what was taken off.
        RowLayout {
            Layout.fillWidth: true
            visible: panel.orders.discountText !== ""
            spacing: 8

            Text {
                text: panel.orders.discountLabel
                color: PosKit.secondaryInk
                font.pixelSize: 14
                textFormat: Text.PlainText
            }
            Item {
                Layout.fillWidth: true
            }
            Text {
                objectName: "orders-detail-discount"
                text: panel.orders.discountText
                color: PosKit.secondaryInk
                font.pixelSize: 14
                textFormat: Text.PlainText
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

        Text {
            objectName: "orders-detail-amount-note"
            Layout.fillWidth: true
            visible: text !== ""
            text: panel.orders.amountNote
            color: PosKit.secondaryInk
            font.pixelSize: 13
            horizontalAlignment: Text.AlignRight
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
        }

        GridLayout {
            id: actionRow
            // The widest label: the buttons stand side by side in equal parts while every one
            // reads whole, else in rows, the last one filling what its row leaves.
            readonly property real widest: {
                let widest = 0
                for (let i = 0; i < buttons.count; ++i) {
                    const button = buttons.itemAt(i)
                    if (button)
                        widest = Math.max(widest, button.implicitWidth)
                }
                return widest
            }
            objectName: "orders-detail-actions"
            Layout.fillWidth: true
            visible: buttons.count > 0
            // Messages at the foot of the window stand beside the buttons, never over them.
            PosKeepClear.enabled: true
            columns: PosKit.fittingColumns(width, widest, buttons.count, columnSpacing)
            columnSpacing: 8
            rowSpacing: 8

            Repeater {
                id: buttons
                model: panel.orders.actions

                PosDialogButton {
                    required property var modelData
                    required property int index
                    objectName: "orders-action-" + modelData.kind
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    Layout.columnSpan: index === buttons.count - 1
                                       ? actionRow.columns - index % actionRow.columns : 1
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
