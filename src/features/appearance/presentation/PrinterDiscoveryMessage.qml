import QtQuick
import QtQuick.Layouts
import Quorvale.Pos

// A centred message of a pick dialog: icon, title and detail.
Rectangle {
    id: box

    property string iconName
    property string title
    property string detail

    width: Math.min(460, parent ? parent.width : 460)
    implicitHeight: column.implicitHeight + 36
    radius: 8
    color: Qt.rgba(PosTheme.surfaceTint.r, PosTheme.surfaceTint.g, PosTheme.surfaceTint.b, 0.65)
    border.color: PosTheme.border

    ColumnLayout {
        id: column
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 18 }
        spacing: 0
        PosIcon {
            Layout.alignment: Qt.AlignHCenter
            name: box.iconName
            size: 34
            color: PosTheme.primary
        }
        Text {
            objectName: box.objectName + "-title"
            Layout.fillWidth: true
            Layout.topMargin: 10
            text: box.title
            color: PosTheme.ink
            font.pixelSize: 15
            font.weight: 800
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            textFormat: Text.PlainText
        }
        Text {
            objectName: box.objectName + "-detail"
            Layout.fillWidth: true
            Layout.topMargin: 8
            text: box.detail
            color: PosKit.secondaryInk
            font.pixelSize: 13
            lineHeight: 1.35
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            textFormat: Text.PlainText
        }
    }
}
