import QtQuick
import QtQuick.Layouts
import Quorvale.Pos

// The floating shelf of the newest notices nobody has put aside yet, in the top corner of the
// shell. Until the notice cards are built it counts them.
Rectangle {
    id: shelf
    objectName: "realtime-notice-shelf"

    property int count: 0

    implicitHeight: column.implicitHeight + 24
    radius: 12
    color: "white"
    border.color: PosTheme.border

    ColumnLayout {
        id: column
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 12 }
        spacing: 6
        Text {
            Layout.fillWidth: true
            text: PosI18n.adhocText("POS alerts", "Avisos TPV", "收银提醒")
            color: PosTheme.ink
            font.pixelSize: 16
            font.weight: Font.Bold
            horizontalAlignment: Text.AlignLeft
            textFormat: Text.PlainText
        }
        Text {
            objectName: "realtime-notice-shelf-count"
            Layout.fillWidth: true
            text: shelf.count + PosI18n.adhocText(" active", " activas", " 条待处理")
            color: PosKit.secondaryInk
            font.pixelSize: 13
            horizontalAlignment: Text.AlignLeft
            textFormat: Text.PlainText
        }
    }
}
