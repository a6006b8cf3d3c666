import QtQuick
import QtQuick.Layouts
import Quorvale.Pos

// A tinted box with an icon and one text: the evidence warning, the disabled banner and the
// error banner.
Rectangle {
    id: notice

    property string icon: "warning"
    property string text
    property color fill: ManualTransferPalette.noticeFill
    property color rim: ManualTransferPalette.noticeRim
    property color ink: ManualTransferPalette.noticeInk

    implicitHeight: row.implicitHeight + 20
    color: fill
    border.color: rim
    radius: 8

    RowLayout {
        id: row
        anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; margins: 12 }
        spacing: 10
        PosIcon {
            Layout.alignment: Qt.AlignTop
            visible: notice.icon !== ""
            name: notice.icon
            size: 20
            color: notice.ink
        }
        Text {
            Layout.fillWidth: true
            text: notice.text
            color: notice.ink
            font.pixelSize: 13
            font.weight: 700
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignLeft
            textFormat: Text.PlainText
        }
    }
}
