pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvale.Pos

// The right side of the cashier screen: the menu or the dining-table board, as the cashier
// state's right mode says.
CashierPanel {
    id: panel
    objectName: "right-work-panel"

    // The cashier controller whose catalog is shown (Cashier).
    property alias cashier: view.cashier

    // Beside the contents, not in them: the panel's contents are its one visual child.
    resources: [
        RightWorkPanelState {
            id: view
        }
    ]

    ColumnLayout {
        spacing: 0

        CashierPanelHeader {
            Layout.fillWidth: true
            icon: view.tablesShown ? "table_restaurant" : "restaurant_menu"
            title: view.title
        }

        // The table board stays while the menu shows, so its grid keeps its scroll position.
        TableBoard {
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: view.tablesShown
            cashier: panel.cashier
        }

        Flickable {
            objectName: "right-work-panel-entries"
            visible: !view.tablesShown
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            contentWidth: width
            contentHeight: entries.implicitHeight + 24
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}

            Flow {
                id: entries
                x: 12
                y: 12
                width: parent.width - 24
                spacing: 8
                Repeater {
                    model: view.entries
                    delegate: Rectangle {
                        id: entry
                        required property string modelData
                        width: 150
                        height: 64
                        radius: 8
                        color: PosTheme.surfaceTint
                        border.color: PosTheme.border
                        Text {
                            anchors { fill: parent; margins: 8 }
                            text: entry.modelData
                            color: PosTheme.ink
                            font.pixelSize: 14
                            font.weight: 700
                            wrapMode: Text.Wrap
                            elide: Text.ElideRight
                            maximumLineCount: 2
                            verticalAlignment: Text.AlignVCenter
                            horizontalAlignment: Text.AlignLeft
                            textFormat: Text.PlainText
                        }
                    }
                }
            }
        }
    }
}
