pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Quorvale.Pos

// The message side panel, opened and closed by the bell: every open notice, those put aside
// included.
Rectangle {
    id: panel
    objectName: "realtime-message-side-panel"

    required property PosShellState shell

    signal closeRequested()

    radius: 12
    color: "white"
    border.color: PosTheme.border
    clip: true

    Rectangle {
        id: header
        anchors { left: parent.left; right: parent.right; top: parent.top }
        implicitHeight: 56
        radius: 12
        color: PosTheme.surfaceTint
        // Square lower corners against the list.
        Rectangle {
            anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
            height: parent.radius
            color: parent.color
        }

        RowLayout {
            anchors { fill: parent; leftMargin: 14; rightMargin: 8 }
            spacing: 8
            PosIcon {
                name: "notifications_none"
                size: 22
                color: PosTheme.primary
            }
            Text {
                Layout.fillWidth: true
                text: PosI18n.adhocText("Notifications", "Notificaciones", "通知")
                color: PosTheme.ink
                font.pixelSize: 17
                font.weight: Font.Bold
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignLeft
                textFormat: Text.PlainText
            }
            Rectangle {
                implicitWidth: countText.implicitWidth + 16
                implicitHeight: 24
                radius: height / 2
                color: "white"
                Text {
                    id: countText
                    objectName: "realtime-message-side-panel-count"
                    anchors.centerIn: parent
                    text: panel.shell.activeNoticeCount
                          + PosI18n.adhocText(" active", " activas", " 条待处理")
                    color: PosTheme.primary
                    font.pixelSize: 12
                    font.weight: Font.Bold
                    textFormat: Text.PlainText
                }
            }
            PosIconButton {
                objectName: "realtime-message-side-panel-close"
                iconName: "close"
                tooltip: PosI18n.adhocText("Close", "Cerrar", "关闭")
                onClicked: panel.closeRequested()
            }
        }
    }

    ListView {
        id: cards
        objectName: "realtime-message-side-panel-list"
        anchors {
            left: parent.left; right: parent.right; top: header.bottom; bottom: parent.bottom
            margins: 12
        }
        visible: count > 0
        clip: true
        spacing: 8
        boundsBehavior: Flickable.StopAtBounds
        model: panel.shell.panelNotices
        delegate: RealtimeNoticeCard {
            width: ListView.view.width
        }

        // The newest notices come first: a new one is shown, not left above the view. Moved
        // once the view has taken the changes in: moved from inside the model's signal, before
        // the view has applied every change of that turn, it binds cards to the wrong rows.
        Connections {
            target: panel.shell.panelNotices
            function onRowsInserted() { Qt.callLater(cards.positionViewAtBeginning) }
            function onModelReset() { Qt.callLater(cards.positionViewAtBeginning) }
        }
    }

    Text {
        objectName: "realtime-message-side-panel-empty"
        anchors { left: parent.left; right: parent.right; top: header.bottom; bottom: parent.bottom }
        visible: cards.count === 0
        text: PosI18n.adhocText("No active notifications", "No hay notificaciones activas",
                                "暂无待处理通知")
        color: PosKit.secondaryInk
        font.pixelSize: 14
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
    }
}
