pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Quorvale.Pos

// The floating shelf of the newest notices nobody has put aside yet, in the top corner of the
// shell; "Snooze all" puts every one of them aside.
Rectangle {
    id: shelf
    objectName: "realtime-notice-shelf"

    required property PosShellState shell
    // The height the shelf may take; its cards scroll beyond it.
    property real maximumHeight: 600

    implicitHeight: Math.min(header.implicitHeight + cards.contentHeight + 32, maximumHeight)
    radius: 12
    color: "white"
    border.color: PosTheme.border

    RowLayout {
        id: header
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 12 }
        spacing: 8
        PosIcon {
            name: "notifications_active"
            size: 20
            color: PosTheme.primary
        }
        Text {
            Layout.fillWidth: true
            text: PosI18n.adhocText("POS alerts", "Avisos TPV", "收银提醒")
            color: PosTheme.ink
            font.pixelSize: 16
            font.weight: Font.Bold
            elide: Text.ElideRight
            horizontalAlignment: Text.AlignLeft
            textFormat: Text.PlainText
        }
        PosDialogButton {
            objectName: "realtime-notice-shelf-snooze-all"
            variant: "text"
            implicitHeight: 36
            text: PosI18n.adhocText("Snooze all", "Posponer todo", "全部稍后处理")
            onClicked: shelf.shell.snoozeAllNotices()
        }
    }

    ListView {
        id: cards
        objectName: "realtime-notice-shelf-list"
        anchors {
            left: parent.left; right: parent.right; top: header.bottom; bottom: parent.bottom
            leftMargin: 12; rightMargin: 12; topMargin: 8; bottomMargin: 12
        }
        clip: true
        spacing: 8
        boundsBehavior: Flickable.StopAtBounds
        model: shelf.shell.shelfNotices
        delegate: RealtimeNoticeCard {
            width: ListView.view.width
        }

        // The newest notices come first: a new one is shown, not left above the view. Moved
        // once the view has taken the changes in: moved from inside the model's signal, before
        // the view has applied every change of that turn, it binds cards to the wrong rows.
        Connections {
            target: shelf.shell.shelfNotices
            function onRowsInserted() { Qt.callLater(cards.positionViewAtBeginning) }
            function onModelReset() { Qt.callLater(cards.positionViewAtBeginning) }
        }
    }
}
