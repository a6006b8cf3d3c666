import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvale.Pos

// The frame of a benefits tab: its content scrolls, its buttons stay at the foot, so the main
// action is in reach on a small screen.
Item {
    id: page

    default property alias content: body.data
    property alias actions: actionRow.data

    Flickable {
        id: scroller
        anchors { left: parent.left; right: parent.right; top: parent.top; bottom: foot.top }
        contentWidth: width
        contentHeight: body.implicitHeight + 36
        interactive: contentHeight > height
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {
            policy: scroller.interactive ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff
        }

        ColumnLayout {
            id: body
            x: 18
            y: 18
            width: scroller.width - 36
            spacing: 12
        }
    }

    Rectangle {
        id: foot
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        height: actionRow.count > 0 ? actionRow.implicitHeight + 24 : 0
        color: "white"
        Rectangle {
            anchors { left: parent.left; right: parent.right; top: parent.top }
            height: 1
            color: PosTheme.border
            visible: scroller.interactive
        }
        PosActionRow {
            id: actionRow
            anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter
                      leftMargin: 18; rightMargin: 18 }
            spacing: 8
        }
    }
}
