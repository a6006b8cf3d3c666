import QtQuick
import QtQuick.Layouts
import Quorvale.Pos

// The coloured title bar of a dialog: icon, title over subtitle, and a close button that closes
// the dialog without a result.
Rectangle {
    id: header
    objectName: "pos-dialog-header"

    property string icon
    property string title
    property string subtitle

    signal closeRequested()

    implicitHeight: PosKit.headerHeight
    radius: PosKit.dialogRadius

    // Square bottom corners: only the top ones are rounded.
    Rectangle {
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        height: PosKit.dialogRadius
        color: header.color
    }

    RowLayout {
        anchors { fill: parent; leftMargin: 18; rightMargin: 8 }
        spacing: 12
        PosIcon {
            visible: header.icon !== ""
            name: header.icon
            size: 24
            color: "white"
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 1
            Text {
                Layout.fillWidth: true
                text: header.title
                color: "white"
                font.pixelSize: 18
                font.weight: 900
                // Fixed line boxes: scripts with tall line metrics (Arabic, Thai) would otherwise
                // push the subtitle out of the 58-high bar.
                lineHeightMode: Text.FixedHeight
                lineHeight: 24
                elide: Text.ElideRight
                maximumLineCount: 1
                textFormat: Text.PlainText
                // Set, not implied, so that it mirrors with the layout whatever the text's script.
                horizontalAlignment: Text.AlignLeft
            }
            Text {
                Layout.fillWidth: true
                visible: header.subtitle !== ""
                text: header.subtitle
                color: Qt.rgba(1, 1, 1, 0.7)
                font.pixelSize: 12
                lineHeightMode: Text.FixedHeight
                lineHeight: 16
                elide: Text.ElideRight
                maximumLineCount: 1
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignLeft
            }
        }
        PosIconButton {
            objectName: "pos-dialog-close"
            iconName: "close"
            iconColor: "white"
            tooltip: PosI18n.adhocText("Close", "Cerrar", "关闭")
            onClicked: header.closeRequested()
        }
    }
}
