import QtQuick
import QtQuick.Layouts
import Quorvale.Pos

// A card with an icon tile, a bold title and a body text.
Rectangle {
    id: card

    property string iconName
    property string title
    property string body

    implicitHeight: Math.max(row.implicitHeight + 24, 64)
    radius: 8
    color: "white"
    border.color: PosTheme.border

    RowLayout {
        id: row
        anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter
                  margins: 12 }
        spacing: 12
        Rectangle {
            Layout.alignment: Qt.AlignTop
            implicitWidth: 38
            implicitHeight: 38
            radius: 8
            color: PosTheme.surfaceTint
            PosIcon {
                anchors.centerIn: parent
                name: card.iconName
                size: 20
                color: PosTheme.primary
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Text {
                Layout.fillWidth: true
                text: card.title
                color: PosTheme.ink
                font.pixelSize: 14
                font.weight: Font.Bold
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignLeft
                textFormat: Text.PlainText
            }
            Text {
                Layout.fillWidth: true
                text: card.body
                color: PosKit.secondaryInk
                font.pixelSize: 12
                wrapMode: Text.Wrap
                maximumLineCount: 3
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignLeft
                textFormat: Text.PlainText
            }
        }
    }
}
