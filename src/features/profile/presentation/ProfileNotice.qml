import QtQuick
import QtQuick.Layouts
import Quorvale.Pos

// A white box with an icon in the skin's colour beside a text.
Rectangle {
    id: notice

    property string icon
    property string text

    implicitHeight: row.implicitHeight + 24
    color: "white"
    border.color: PosTheme.border
    radius: 8

    RowLayout {
        id: row
        anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; margins: 12 }
        spacing: 10
        PosIcon {
            Layout.alignment: Qt.AlignTop
            name: notice.icon
            size: 20
            color: PosTheme.primary
        }
        Text {
            Layout.fillWidth: true
            text: notice.text
            color: PosTheme.ink
            font.pixelSize: 13
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignLeft
            textFormat: Text.PlainText
        }
    }
}
