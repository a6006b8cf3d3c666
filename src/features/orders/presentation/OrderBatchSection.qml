pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvale.Pos

// One section of an order's lines: the initial order or one addition, with its state and, for
// an addition that waits, the buttons that decide it.
Rectangle {
    id: section

    // A section map of OrdersPageState.sections.
    required property var entry
    required property OrdersPageState orders

    readonly property bool waiting: entry.submitted

    objectName: "orders-section-" + (entry.batchNo !== "" ? entry.batchNo : "initial")
    implicitHeight: content.implicitHeight + 20
    radius: 8
    color: waiting ? OrdersPalette.waitingFill : OrdersPalette.settledFill
    border.color: waiting ? OrdersPalette.waitingBorder : OrdersPalette.settledBorder

    ColumnLayout {
        id: content
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 10 }
        spacing: 8

        RowLayout {
            Layout.fillWidth: true
            spacing: 8

            Text {
                objectName: "orders-section-title"
                Layout.fillWidth: true
                text: section.entry.title
                color: PosTheme.strong
                font.pixelSize: 14
                font.weight: Font.Bold
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignLeft
                textFormat: Text.PlainText
            }
            Rectangle {
                visible: section.entry.statusLabel !== ""
                implicitWidth: pill.implicitWidth + 14
                implicitHeight: pill.implicitHeight + 4
                radius: height / 2
                color: section.waiting ? OrdersPalette.waitingAccent : OrdersPalette.settledPill

                Text {
                    id: pill
                    objectName: "orders-section-status"
                    anchors.centerIn: parent
                    text: section.entry.statusLabel
                    color: section.waiting ? "white" : OrdersPalette.settledPillInk
                    font.pixelSize: 11
                    font.weight: Font.Bold
                    textFormat: Text.PlainText
                }
            }
        }

        Repeater {
            model: section.entry.lines
            DetailLine {
                required property var modelData
                Layout.fillWidth: true
                entry: modelData
                cancelledLabel: section.orders.cancelledLabel
            }
        }

        Rectangle {
            Layout.fillWidth: true
            visible: section.entry.decidable
            implicitHeight: 1
            color: OrdersPalette.waitingBorder
        }
        RowLayout {
            Layout.fillWidth: true
            visible: section.entry.decidable
            spacing: 8

            PosDialogButton {
                objectName: "orders-section-reject-" + section.entry.batchNo
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                leftPadding: 8
                rightPadding: 8
                variant: "outlined"
                text: section.orders.rejectAdditionLabel
                enabled: !section.entry.busy
                onClicked: section.orders.rejectBatch(section.entry.batchNo)
            }
            PosDialogButton {
                objectName: "orders-section-accept-" + section.entry.batchNo
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                leftPadding: 8
                rightPadding: 8
                text: section.entry.busy ? "" : section.orders.acceptAdditionLabel
                enabled: !section.entry.busy
                onClicked: section.orders.acceptBatch(section.entry.batchNo)

                BusyIndicator {
                    anchors.centerIn: parent
                    width: 22
                    height: 22
                    padding: 0
                    visible: section.entry.busy
                    running: visible
                }
            }
        }
    }
}
