pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvale.Pos

// The dining-table board of the right work panel: the table-choice banner, the area chips and the
// grid of table cards. Its state decides what each tap does.
Item {
    id: board
    objectName: "cashier-table-board"

    // The cashier controller whose tables are shown (Cashier).
    property alias cashier: view.cashier

    // The grid's scroll position, handed in by the panel and reported back as it changes.
    property real gridY: 0
    signal gridScrolled(real y)

    readonly property var tx: view.texts

    TableBoardState {
        id: view
        view: board
    }

    BusyIndicator {
        objectName: "cashier-tables-loading"
        anchors.centerIn: parent
        visible: view.loading
        running: visible
    }

    ColumnLayout {
        anchors.fill: parent
        visible: !view.loading
        spacing: 0

        TableChoiceBanner {
            Layout.fillWidth: true
            visible: view.choosingTable
            hint: board.tx.selectionHint
            cancelText: board.tx.cancel
            takeawayText: board.tx.takeaway
            enabled: !view.submitting
            onCancelRequested: view.cancelTableChoice()
            onTakeawayRequested: view.useTakeaway()
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: view.noTables
            Text {
                objectName: "cashier-tables-empty"
                anchors.centerIn: parent
                width: parent.width - 48
                text: board.tx.noTables
                color: PosKit.secondaryInk
                font.pixelSize: 15
                font.weight: 700
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                textFormat: Text.PlainText
            }
        }

        // The area chips.
        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 48
            visible: !view.noTables
            color: PosTheme.surfaceTint
            Rectangle {
                anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
                height: 1
                color: PosTheme.border
            }
            ListView {
                objectName: "cashier-table-areas"
                anchors { fill: parent; leftMargin: 12; rightMargin: 12 }
                orientation: ListView.Horizontal
                spacing: 8
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                model: view.areaChips
                delegate: Item {
                    id: chipSlot
                    required property var modelData
                    required property int index
                    width: chip.implicitWidth
                    height: ListView.view.height
                    Rectangle {
                        id: chip
                        objectName: "cashier-table-area-" + chipSlot.index
                        readonly property bool selected: chipSlot.modelData.selected
                        anchors.verticalCenter: parent.verticalCenter
                        implicitWidth: chipLabel.implicitWidth + 28
                        height: 34
                        radius: 17
                        color: selected ? Qt.rgba(PosTheme.primary.r, PosTheme.primary.g, PosTheme.primary.b, 0.08)
                                        : "white"
                        border.color: selected ? PosTheme.primary : PosTheme.border
                        Accessible.role: Accessible.Button
                        Accessible.name: chipSlot.modelData.label
                        Text {
                            id: chipLabel
                            anchors.centerIn: parent
                            text: chipSlot.modelData.label
                            color: chip.selected ? PosTheme.primary : PosTheme.ink
                            font.pixelSize: 14
                            font.weight: 800
                            textFormat: Text.PlainText
                        }
                        MouseArea {
                            anchors.fill: parent
                            onClicked: view.selectArea(chipSlot.modelData.value)
                        }
                    }
                }
            }
        }

        GridView {
            id: grid
            objectName: "cashier-tables-grid"
            readonly property real gap: 12
            // Cards at most 260 wide, 12 apart and 12 from the edges: each cell holds a card with
            // half a gap on either side.
            readonly property int columns: Math.max(1, Math.ceil((width - gap) / (260 + gap)))
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: !view.noTables
            clip: true
            leftMargin: gap / 2
            rightMargin: gap / 2
            topMargin: gap
            bottomMargin: gap
            cellWidth: Math.floor((width - gap) / columns)
            cellHeight: 192 + gap
            boundsBehavior: Flickable.StopAtBounds
            model: view.cards
            ScrollBar.vertical: ScrollBar {}
            Component.onCompleted: contentY = Math.max(-topMargin, board.gridY)
            onMovementEnded: board.gridScrolled(contentY)

            delegate: Item {
                id: cell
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
                width: grid.cellWidth
                height: grid.cellHeight

                TableCard {
                    x: grid.gap / 2
                    width: cell.width - grid.gap
                    height: 192
                    tableId: cell.tableId
                    name: cell.name
                    areaName: cell.areaName
                    selected: cell.selected
                    statusText: cell.statusText
                    accent: cell.accent
                    background: cell.background
                    borderColor: cell.borderColor
                    ink: cell.ink
                    statusIcon: cell.statusIcon
                    chips: cell.chips
                    orderLine: cell.orderLine
                    dueLabel: cell.dueLabel
                    dueText: cell.dueText
                    footerStatus: cell.footerStatus
                    pulsing: cell.pulsing
                    canTap: cell.canTap
                    canViewOrders: cell.canViewOrders
                    canMove: cell.canMove
                    texts: board.tx
                    onTapped: view.tapTable(cell.tableId)
                    onViewOrdersRequested: view.viewOrders(cell.tableId)
                    onMoveRequested: view.moveTable(cell.tableId)
                }
            }
        }
    }
}
