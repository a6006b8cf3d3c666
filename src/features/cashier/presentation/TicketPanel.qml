pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvale.Pos

// The ticket on the left of the cashier screen: its label and its lines with their quantities.
CashierPanel {
    id: panel
    objectName: "ticket-panel"

    // The cashier controller whose ticket is shown (Cashier).
    property alias cashier: view.cashier
    property alias compact: view.compact

    // Beside the contents, not in them: the panel's contents are its one visual child.
    resources: [
        TicketPanelState {
            id: view
        }
    ]

    ColumnLayout {
        spacing: 0

        CashierPanelHeader {
            Layout.fillWidth: true
            icon: "receipt"
            title: view.title
            subtitle: view.ticketLabel
        }

        ListView {
            objectName: "ticket-panel-lines"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: view.lines
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}

            delegate: Rectangle {
                id: line
                required property var modelData
                objectName: "ticket-line-" + modelData.lineId
                width: ListView.view.width
                implicitHeight: 44
                color: "white"

                RowLayout {
                    anchors { fill: parent; leftMargin: 14; rightMargin: 14 }
                    spacing: 8
                    Text {
                        Layout.fillWidth: true
                        text: line.modelData.name
                        color: PosTheme.ink
                        font.pixelSize: 15
                        font.weight: 700
                        elide: Text.ElideRight
                        horizontalAlignment: Text.AlignLeft
                        textFormat: Text.PlainText
                    }
                    Text {
                        text: "×" + line.modelData.quantity
                        color: PosTheme.ink
                        font.pixelSize: 15
                        font.weight: 800
                        textFormat: Text.PlainText
                    }
                }
                Rectangle {
                    anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
                    height: 1
                    color: PosTheme.border
                }
            }
        }
    }
}
