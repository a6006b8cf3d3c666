pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Quorvale.Pos

// The selected order: its header, or "Select an order" while no listed order is selected.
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
        anchors.margins: 16
        visible: panel.orders.hasSelection
        spacing: 4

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
            text: panel.orders.selectedSubtitle
            color: ShellPalette.subtleInk
            font.pixelSize: 14
            elide: Text.ElideRight
            horizontalAlignment: Text.AlignLeft
            textFormat: Text.PlainText
        }
        Item {
            Layout.fillHeight: true
        }
    }
}
