import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvale.Pos

// The message side panel that lists every open notice, opened and closed by the bell. Until the
// notice cards are built it counts them.
Rectangle {
    id: panel
    objectName: "realtime-message-side-panel"

    property int count: 0

    signal closeRequested()

    radius: 12
    color: "white"
    border.color: PosTheme.border

    ColumnLayout {
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 14 }
        spacing: 6
        RowLayout {
            Layout.fillWidth: true
            Text {
                Layout.fillWidth: true
                text: PosI18n.adhocText("Notifications", "Notificaciones", "通知")
                color: PosTheme.ink
                font.pixelSize: 17
                font.weight: Font.Bold
                horizontalAlignment: Text.AlignLeft
                textFormat: Text.PlainText
            }
            PosIconButton {
                objectName: "realtime-message-side-panel-close"
                iconName: "close"
                tooltip: PosI18n.t("common.close")
                onClicked: panel.closeRequested()
            }
        }
        Text {
            objectName: "realtime-message-side-panel-count"
            Layout.fillWidth: true
            text: panel.count + PosI18n.adhocText(" active", " activas", " 条待处理")
            color: PosKit.secondaryInk
            font.pixelSize: 13
            horizontalAlignment: Text.AlignLeft
            textFormat: Text.PlainText
        }
    }
}
