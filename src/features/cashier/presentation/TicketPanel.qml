pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvale.Pos

// The ticket on the left of the cashier screen, top to bottom: its label, the context block
// (order, table, type, guests, benefits), the column header, the lines, the totals, the command
// bar and the submit bar.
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
            font: PosTheme.bodyFont
            onSelectedRowChanged: {
                panel.revealsLine = true
                Qt.callLater(panel.revealSelectedLine)
            }
        }
    ]

    // A line was selected (a dish just added, or tapped) and the cashier has not scrolled since:
    // the line is kept in view while the rows and the panel settle.
    property bool revealsLine: false

    // Scrolls the list, and the panel around it, the least that shows the selected line whole:
    // a dish just added stands in view at the foot of a long ticket.
    function revealSelectedLine() {
        const row = view.selectedRow
        if (!revealsLine || row < 0 || !lineList.visible)
            return
        // The layout places the list first, at the height it keeps.
        body.ensurePolished()
        lineList.positionViewAtIndex(row, ListView.Contain)
        const line = lineList.itemAtIndex(row)
        if (!line)
            return
        const top = line.mapToItem(body, 0, 0).y
        scroller.contentY = PosKit.revealedContentY(scroller.contentY, scroller.height,
                                                    scroller.contentHeight, top,
                                                    top + line.height)
    }

    ColumnLayout {
        spacing: 0

        CashierPanelHeader {
            Layout.fillWidth: true
            icon: "receipt"
            title: view.title
            subtitle: view.ticketLabel
        }

        // Between the header and the commands: the context, the lines and the figures of the
        // totals. Where the window is too short for them with a few lines in view, they scroll
        // together; what is due, the commands and the submit button stay at the foot.
        Flickable {
            id: scroller
            objectName: "ticket-panel-scroller"
            readonly property bool scrolls: contentHeight > height
            // At rest it shows its top, the ticket's context, with what is due under it: a
            // change of what it holds brings it back there, as far as the selected line stays
            // in view.
            function rest() {
                contentY = 0
                Qt.callLater(panel.revealSelectedLine)
            }
            onContentHeightChanged: rest()
            onHeightChanged: rest()
            onMovementStarted: panel.revealsLine = false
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
                readonly property real barRoom: scroller.scrolls ? scrollBar.width : 0
                x: scroller.LayoutMirroring.enabled ? barRoom : 0
                width: scroller.width - barRoom
                height: Math.max(scroller.height, implicitHeight)
                spacing: 0

                // The context block.
                Rectangle {
                    objectName: "ticket-context-block"
                    Layout.fillWidth: true
                    implicitHeight: Math.max(38, contextColumn.implicitHeight + 12)
                    color: PosTheme.surfaceTint
                    ColumnLayout {
                        id: contextColumn
                        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 6; leftMargin: 10; rightMargin: 10 }
                        spacing: 6
                        TicketContextHeader {
                            Layout.fillWidth: true
                            facts: view.context
                            onTypeTapped: view.tapOrderType()
                            onAddItemsTapped: view.continueTicket(panel)
                            onExitTapped: view.exitAppend(panel)
                        }
                        TicketGuestCount {
                            objectName: "ticket-guest-count"
                            visible: view.context.guestShown
                            label: view.context.guestLabel
                            count: view.context.guestCount
                            canDecrease: view.context.guestCanDecrease
                            onChanged: count => view.setGuestCount(count)
                        }
                        TicketBenefitsSummary {
                            Layout.fillWidth: true
                            visible: view.context.benefitsShown
                            facts: view.benefits
                            onMemberTapped: view.openMember(panel)
                            onBenefitsTapped: view.openBenefits(panel)
                            onClearTapped: view.clearMember()
                        }
                    }
                    Rectangle {
                        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
                        height: 1
                        color: PosTheme.border
                    }
                }

                // The column header.
                Rectangle {
                    objectName: "ticket-table-head"
                    Layout.fillWidth: true
                    implicitHeight: 32
                    color: "white"
                    RowLayout {
                        anchors { fill: parent; leftMargin: 12; rightMargin: 12 }
                        spacing: 0
                        Text {
                            Layout.fillWidth: true
                            text: view.head.item
                            color: PosTheme.ink
                            font.pixelSize: 12
                            font.weight: 700
                            elide: Text.ElideRight
                            horizontalAlignment: Text.AlignLeft
                            textFormat: Text.PlainText
                        }
                        Text {
                            Layout.preferredWidth: 104
                            text: view.head.quantity
                            color: PosTheme.ink
                            font.pixelSize: 12
                            font.weight: 700
                            horizontalAlignment: Text.AlignHCenter
                            textFormat: Text.PlainText
                        }
                        Text {
                            objectName: "ticket-amount-head"
                            Layout.preferredWidth: view.amountWidth
                            text: view.head.amount
                            color: PosTheme.ink
                            font.pixelSize: 12
                            font.weight: 700
                            horizontalAlignment: Text.AlignRight
                            textFormat: Text.PlainText
                        }
                    }
                    Rectangle {
                        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
                        height: 1
                        color: PosTheme.border
                    }
                }

                Item {
                    id: lineArea
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    // What the rest leaves may be less: then the panel scrolls rather than
                    // squeeze the lines out of sight. Never taller than the panel shows at once,
                    // so that scrolling brings the list whole into view. The empty ticket's hint
                    // keeps the least room in which it reads whole.
                    implicitHeight: lineList.visible
                        ? Math.min(view.fewLinesHeight, scroller.height, lineList.contentHeight)
                        : emptyHint.leastHeight

                    ListView {
                        id: lineList
                        objectName: "ticket-panel-lines"
                        anchors.fill: parent
                        visible: !view.emptyState.shown
                        clip: true
                        model: view.lines
                        boundsBehavior: Flickable.StopAtBounds
                        // Rows settle their heights once made: the selected line stays whole.
                        onContentHeightChanged: Qt.callLater(panel.revealSelectedLine)
                        onMovementStarted: panel.revealsLine = false
                        ScrollBar.vertical: ScrollBar {}
                        delegate: TicketLineRow {
                            width: ListView.view.width
                            amountWidth: view.amountWidth
                            onTapped: lineId => view.selectLine(lineId)
                            onIncremented: lineId => view.increment(lineId)
                            onDecremented: lineId => view.decrement(panel, lineId)
                        }
                    }
                    TicketEmptyState {
                        id: emptyHint
                        anchors.fill: parent
                        fitWidth: scroller.width - scrollBar.width
                        visible: view.emptyState.shown
                        facts: view.emptyState
                        onOrderTapped: view.showMenu()
                        onClearTapped: view.clearTable(panel)
                    }
                }

                TicketTotalsBlock {
                    objectName: "ticket-totals"
                    Layout.fillWidth: true
                    facts: view.totals
                    dueShown: false
                }
            }
        }

        TicketTotalsBlock {
            objectName: "ticket-totals-due"
            Layout.fillWidth: true
            facts: view.totals
            figuresShown: false
            // Apart from the figures only while they scroll away from it.
            topLine: scroller.scrolls
        }

        TicketActionBar {
            Layout.fillWidth: true
            cashier: panel.cashier
            compact: panel.compact
        }

        SubmitOrderBar {
            Layout.fillWidth: true
            cashier: panel.cashier
        }
    }
}
