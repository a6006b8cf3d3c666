import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvale.Pos

// The main pane's frame on the sign-in and activation screens: the body scrolls when it does not
// fit; the footer (the error and the primary action) follows the body and, when room runs out,
// stays at the bottom of the pane, so the primary action is on screen at every size.
Item {
    id: frame

    property bool compact: false
    default property alias body: bodyColumn.data
    property alias footer: footerColumn.data

    readonly property real gap: compact ? 10 : 16
    readonly property real edge: compact ? 16 : 28
    // Room at the sides for the scroll bar, so that it never covers the body.
    readonly property real side: compact ? 20 : 28
    readonly property real columnWidth: Math.max(0, Math.min(PosAuthStyle.panelMaxWidth,
                                                             width - 2 * side))
    readonly property real footerHeight: footerColumn.implicitHeight > 0
                                         ? footerColumn.implicitHeight + gap : 0

    Flickable {
        id: scroller
        objectName: "pos-auth-panel-scroller"
        width: frame.width
        height: Math.max(0, Math.min(contentHeight, frame.height - frame.footerHeight - frame.edge))
        contentWidth: width
        contentHeight: bodyColumn.implicitHeight + frame.edge
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        // When the pane gets too short (an error appeared, the window shrank), the end of the body
        // (the keypad, the last field) stays in view next to the footer; the title scrolls away.
        onHeightChanged: contentY = Math.max(0, contentHeight - height)
        ScrollBar.vertical: ScrollBar {
            policy: scroller.contentHeight > scroller.height ? ScrollBar.AlwaysOn
                                                             : ScrollBar.AlwaysOff
        }

        ColumnLayout {
            id: bodyColumn
            x: (scroller.width - width) / 2
            y: frame.edge
            width: frame.columnWidth
            spacing: frame.gap
        }
    }

    ColumnLayout {
        id: footerColumn
        x: (frame.width - width) / 2
        y: scroller.height + frame.gap
        width: frame.columnWidth
        spacing: frame.gap
    }
}
