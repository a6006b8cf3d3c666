import QtQuick
import QtQuick.Controls
import Quorvale.Pos

// The cashier screen, the body of the shell's cashier module: the ticket panel beside the menu
// or the table board. It never shrinks below 1120 (a narrower window scrolls it sideways); a
// phone-sized screen shows one pane at a time instead.
Item {
    id: workspace
    objectName: "cashier-workspace"

    CashierWorkspaceState {
        id: layout
        view: workspace
        availableWidth: workspace.width
        availableHeight: workspace.height
    }

    Loader {
        anchors.fill: parent
        sourceComponent: layout.phone ? phoneLayout : wideLayout
    }

    Component {
        id: wideLayout

        Flickable {
            id: scroller
            objectName: "cashier-workspace-scroller"
            readonly property bool mirrored: workspace.LayoutMirroring.enabled
            contentWidth: layout.workspaceWidth
            contentHeight: height
            flickableDirection: Flickable.HorizontalFlick
            interactive: layout.scrolls
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            ScrollBar.horizontal: ScrollBar {
                objectName: "cashier-workspace-scrollbar"
                policy: layout.scrolls ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
            }

            // Right to left the ticket panel sits at the far end, so that end shows first.
            function showStart() {
                contentX = mirrored ? Math.max(0, contentWidth - width) : 0
            }
            Component.onCompleted: showStart()
            onWidthChanged: showStart()
            onContentWidthChanged: showStart()
            onMirroredChanged: showStart()

            Row {
                objectName: "cashier-workspace-row"
                x: layout.margin
                y: layout.margin
                height: scroller.height - 2 * layout.margin
                spacing: layout.gap

                TicketPanel {
                    width: layout.ticketPanelWidth
                    height: parent.height
                    cashier: Cashier
                    compact: false
                }
                RightWorkPanel {
                    width: layout.rightPanelWidth
                    height: parent.height
                    cashier: Cashier
                }
            }
        }
    }

    Component {
        id: phoneLayout
        PhoneLightCashierWorkspace {
            cashier: Cashier
        }
    }
}
