pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvale.Pos

// The order list: a progress indicator while the first rows load, the error with a retry button
// while there are no rows, "No matching orders", or the rows with the selected one tinted.
Item {
    id: list

    required property OrdersPageState orders

    BusyIndicator {
        objectName: "orders-list-progress"
        anchors.centerIn: parent
        visible: list.orders.listView === "progress"
        running: visible
    }

    ColumnLayout {
        objectName: "orders-list-error"
        anchors.centerIn: parent
        width: Math.min(parent.width - 32, 420)
        visible: list.orders.listView === "error"
        spacing: 12

        PosIcon {
            Layout.alignment: Qt.AlignHCenter
            name: "cloud_off"
            size: 40
            color: PosKit.danger
        }
        Text {
            objectName: "orders-list-error-text"
            Layout.fillWidth: true
            text: list.orders.listError
            color: PosTheme.ink
            font.pixelSize: 15
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            textFormat: Text.PlainText
        }
        PosDialogButton {
            objectName: "orders-list-retry"
            Layout.alignment: Qt.AlignHCenter
            variant: "outlined"
            iconName: "refresh"
            text: list.orders.retryLabel
            onClicked: list.orders.reload()
        }
    }

    Text {
        objectName: "orders-list-empty"
        anchors.centerIn: parent
        width: parent.width - 32
        visible: list.orders.listView === "empty"
        text: list.orders.emptyText
        color: ShellPalette.subtleInk
        font.pixelSize: 15
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        textFormat: Text.PlainText
    }

    ListView {
        id: rows
        objectName: "orders-list-rows"
        anchors.fill: parent
        visible: list.orders.listView === "rows"
        model: list.orders.rows
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        delegate: AbstractButton {
            id: row

            required property int orderId
            required property string label
            required property string typeLabel
            required property string statusLabel
            required property string context
            required property string totalText
            required property string timeText
            readonly property bool selected: orderId === list.orders.selectedOrderId

            objectName: "orders-row-" + orderId
            width: ListView.view.width
            implicitHeight: 52
            focusPolicy: Qt.NoFocus
            Accessible.name: label + " " + statusLabel + " " + totalText
            onClicked: list.orders.selectOrder(orderId)

            background: Rectangle {
                color: row.selected ? PosTheme.selection : "white"

                Rectangle {
                    anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
                    height: 1
                    color: PosTheme.border
                }
            }

            // Every column keeps its width while the row has room and narrows towards its
            // minimum when it has not; the context takes what is left.
            contentItem: RowLayout {
                spacing: 8

                Text {
                    Layout.fillWidth: true
                    Layout.maximumWidth: 104
                    Layout.preferredWidth: 104
                    Layout.minimumWidth: 56
                    text: row.label
                    color: PosTheme.strong
                    font.pixelSize: 15
                    font.weight: Font.Bold
                    elide: Text.ElideRight
                    horizontalAlignment: Text.AlignLeft
                    textFormat: Text.PlainText
                }
                Text {
                    Layout.fillWidth: true
                    Layout.maximumWidth: 88
                    Layout.preferredWidth: 88
                    Layout.minimumWidth: 60
                    text: row.typeLabel
                    color: PosTheme.ink
                    font.pixelSize: 14
                    elide: Text.ElideRight
                    horizontalAlignment: Text.AlignLeft
                    textFormat: Text.PlainText
                }
                Text {
                    Layout.fillWidth: true
                    Layout.maximumWidth: 92
                    Layout.preferredWidth: 92
                    Layout.minimumWidth: 60
                    text: row.statusLabel
                    color: PosTheme.ink
                    font.pixelSize: 14
                    elide: Text.ElideRight
                    horizontalAlignment: Text.AlignLeft
                    textFormat: Text.PlainText
                }
                Text {
                    Layout.fillWidth: true
                    Layout.preferredWidth: 0
                    Layout.minimumWidth: 0
                    text: row.context
                    color: ShellPalette.subtleInk
                    font.pixelSize: 14
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    horizontalAlignment: Text.AlignLeft
                    textFormat: Text.PlainText
                }
                Text {
                    Layout.fillWidth: true
                    Layout.maximumWidth: 88
                    Layout.preferredWidth: 88
                    Layout.minimumWidth: 72
                    text: row.totalText
                    color: PosTheme.strong
                    font.pixelSize: 15
                    font.weight: Font.Bold
                    elide: Text.ElideLeft
                    horizontalAlignment: Text.AlignRight
                    textFormat: Text.PlainText
                }
                Text {
                    Layout.leftMargin: 4
                    Layout.fillWidth: true
                    Layout.maximumWidth: 70
                    Layout.preferredWidth: 70
                    Layout.minimumWidth: 40
                    text: row.timeText
                    color: ShellPalette.subtleInk
                    font.pixelSize: 14
                    elide: Text.ElideRight
                    horizontalAlignment: Text.AlignRight
                    textFormat: Text.PlainText
                }
            }
            leftPadding: 14
            rightPadding: 14
        }
    }
}
