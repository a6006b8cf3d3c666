pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvale.Pos

// One dining table on the board. Every text, colour and offer comes from the board's model row;
// the card only lays them out and pulses its frame while the table waits for an acceptance.
Item {
    id: card

    required property int tableId
    required property string name
    required property string areaName
    required property bool selected
    required property string statusText
    required property color accent
    required property color background
    required property color borderColor
    required property color ink
    required property string statusIcon
    required property var chips
    required property string orderLine
    required property string dueLabel
    required property string dueText
    required property string footerStatus
    required property bool pulsing
    required property bool canTap
    required property bool canViewOrders
    required property bool canMove
    // The inline texts of the board ("tableActions", "viewOrder", "moveTable").
    property var texts: ({})

    signal tapped()
    signal viewOrdersRequested()
    signal moveRequested()

    objectName: "table-card-" + tableId

    // The pulse value: 0 at rest, swinging to 1 and back while the table waits.
    property real pulse: 0
    SequentialAnimation on pulse {
        running: card.pulsing
        loops: Animation.Infinite
        NumberAnimation { from: 0; to: 1; duration: 1100; easing.type: Easing.InOutSine }
        NumberAnimation { from: 1; to: 0; duration: 1100; easing.type: Easing.InOutSine }
        onRunningChanged: if (!running) card.pulse = 0
    }

    readonly property color frameColor: {
        const base = selected ? PosTheme.primary : borderColor
        if (!pulsing)
            return base
        return Qt.tint(base, Qt.rgba(accent.r, accent.g, accent.b, 0.35 + 0.65 * pulse))
    }

    // The shadow: 4 down, its strength following the pulse (no blur in this Qt: a soft slab).
    Rectangle {
        x: -1.5 * card.pulse
        y: 4 - 1.5 * card.pulse
        width: parent.width + 3 * card.pulse
        height: parent.height + 3 * card.pulse
        radius: 9
        color: card.selected ? Qt.rgba(PosTheme.primary.r, PosTheme.primary.g, PosTheme.primary.b, 0.22)
                             : Qt.rgba(card.accent.r, card.accent.g, card.accent.b, 0.12 + 0.18 * card.pulse)
    }

    Rectangle {
        id: frame
        anchors.fill: parent
        radius: 8
        color: card.background
        border.color: card.frameColor
        border.width: card.selected ? 2.6 : 1.6 + 1.2 * card.pulse
        clip: true

        // The strip along the leading edge.
        Rectangle {
            anchors { left: parent.left; top: parent.top; bottom: parent.bottom; margins: frame.border.width }
            width: 6
            color: card.accent
        }

        MouseArea {
            anchors.fill: parent
            enabled: card.canTap
            onClicked: card.tapped()
        }

        ColumnLayout {
            anchors { fill: parent; leftMargin: 18; rightMargin: 10; topMargin: 10; bottomMargin: 8 }
            spacing: 6

            RowLayout {
                Layout.fillWidth: true
                spacing: 4
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 0
                    Text {
                        Layout.fillWidth: true
                        text: card.name
                        color: PosTheme.ink
                        font.pixelSize: 17
                        font.weight: 900
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        horizontalAlignment: Text.AlignLeft
                        textFormat: Text.PlainText
                    }
                    Text {
                        Layout.fillWidth: true
                        text: card.areaName
                        color: PosKit.secondaryInk
                        font.pixelSize: 12
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        horizontalAlignment: Text.AlignLeft
                        textFormat: Text.PlainText
                    }
                }
                PosIconButton {
                    objectName: "table-actions-" + card.tableId
                    visible: card.canViewOrders || card.canMove
                    iconName: "more_horiz"
                    tooltip: card.texts.tableActions ?? ""
                    onClicked: actions.popup()
                }
            }

            Flow {
                Layout.fillWidth: true
                spacing: 4
                Repeater {
                    model: card.chips
                    delegate: Rectangle {
                        id: chip
                        required property var modelData
                        height: 22
                        width: chipRow.implicitWidth + 12
                        radius: 11
                        color: modelData.warning ? "#FFF7ED" : Qt.rgba(1, 1, 1, 0.78)
                        border.color: modelData.warning ? Qt.rgba(0xF5 / 255, 0x9E / 255, 0x0B / 255, 0.42)
                                                        : "transparent"
                        Row {
                            id: chipRow
                            anchors.centerIn: parent
                            spacing: 3
                            PosIcon {
                                anchors.verticalCenter: parent.verticalCenter
                                name: chip.modelData.icon
                                size: 13
                                color: chip.modelData.warning ? "#D97706" : PosKit.secondaryInk
                            }
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                // Capped by the card, never by the chip: the chip follows its text.
                                width: Math.min(implicitWidth, card.width - 28 - 12 - 16)
                                text: chip.modelData.text
                                color: chip.modelData.warning ? "#92400E" : "#374151"
                                font.pixelSize: 11
                                font.weight: 700
                                elide: Text.ElideRight
                                textFormat: Text.PlainText
                            }
                        }
                    }
                }
            }

            RowLayout {
                Layout.fillWidth: true
                visible: card.orderLine !== ""
                spacing: 4
                PosIcon {
                    name: "receipt_long"
                    size: 15
                    color: card.ink
                }
                Text {
                    Layout.fillWidth: true
                    text: card.orderLine
                    color: card.ink
                    font.pixelSize: 13
                    font.weight: 800
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    horizontalAlignment: Text.AlignLeft
                    textFormat: Text.PlainText
                }
            }

            Item { Layout.fillHeight: true }

            RowLayout {
                Layout.fillWidth: true
                Layout.preferredHeight: 28
                spacing: 6
                Item {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Text {
                        objectName: "table-due-" + card.tableId
                        anchors.fill: parent
                        visible: card.dueText !== ""
                        text: card.dueLabel + " " + card.dueText
                        color: card.ink
                        font.pixelSize: 17
                        font.weight: 900
                        fontSizeMode: Text.HorizontalFit
                        minimumPixelSize: 10
                        verticalAlignment: Text.AlignVCenter
                        horizontalAlignment: Text.AlignLeft
                        maximumLineCount: 1
                        textFormat: Text.PlainText
                    }
                    // Beside the status chip the status takes a second line, a little smaller,
                    // rather than being cut.
                    Text {
                        objectName: "table-footer-status-" + card.tableId
                        anchors { left: parent.left; right: parent.right }
                        anchors.verticalCenter: parent.verticalCenter
                        // The footer's height: the size shrinks until both lines fit in it.
                        height: Math.min(parent.height, 28)
                        visible: card.dueText === "" && card.footerStatus !== ""
                        text: card.footerStatus
                        color: PosKit.secondaryInk
                        font.pixelSize: 12
                        fontSizeMode: Text.Fit
                        minimumPixelSize: 9
                        wrapMode: Text.WordWrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                        verticalAlignment: Text.AlignVCenter
                        horizontalAlignment: Text.AlignLeft
                        textFormat: Text.PlainText
                    }
                }
                Rectangle {
                    objectName: "table-status-" + card.tableId
                    readonly property string text: card.statusText
                    Layout.preferredWidth: Math.min(112, statusRow.implicitWidth + 14)
                    Layout.preferredHeight: 24
                    radius: 12
                    color: Qt.rgba(1, 1, 1, 0.92)
                    border.color: card.borderColor
                    Row {
                        id: statusRow
                        anchors.centerIn: parent
                        spacing: 3
                        width: Math.min(implicitWidth, 112 - 14)
                        PosIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            name: card.statusIcon
                            size: 13
                            color: card.accent
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            width: Math.min(implicitWidth, 112 - 14 - 16)
                            text: card.statusText
                            color: card.ink
                            font.pixelSize: 11
                            font.weight: 800
                            fontSizeMode: Text.HorizontalFit
                            minimumPixelSize: 8
                            elide: Text.ElideRight
                            textFormat: Text.PlainText
                        }
                    }
                }
            }
        }
    }

    Menu {
        id: actions
        objectName: "table-actions-menu-" + card.tableId
        MenuItem {
            objectName: "table-action-orders-" + card.tableId
            text: card.texts.viewOrder ?? ""
            visible: card.canViewOrders
            height: visible ? implicitHeight : 0
            onTriggered: card.viewOrdersRequested()
        }
        MenuItem {
            objectName: "table-action-move-" + card.tableId
            text: card.texts.moveTable ?? ""
            visible: card.canMove
            height: visible ? implicitHeight : 0
            onTriggered: card.moveRequested()
        }
    }
}
