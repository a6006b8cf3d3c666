import QtQuick
import QtQuick.Layouts
import Quorvale.Pos

// One status of the sync and updates page: the icon in a tinted square, the bold title with the
// value at its end in the status colour, and the detail below; green when healthy, else orange.
Rectangle {
    id: tile

    // {icon, title, value, detail, healthy}
    required property var entry

    readonly property color tone: entry.healthy ? SettingsPalette.good : SettingsPalette.attention

    implicitHeight: row.implicitHeight + 24
    radius: 8
    color: "white"
    border.color: Qt.rgba(tone.r, tone.g, tone.b, 0.28)

    RowLayout {
        id: row
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 12 }
        spacing: 12

        Rectangle {
            Layout.alignment: Qt.AlignTop
            implicitWidth: 38
            implicitHeight: 38
            radius: 8
            color: Qt.rgba(tile.tone.r, tile.tone.g, tile.tone.b, 0.12)
            PosIcon {
                anchors.centerIn: parent
                name: tile.entry.icon
                size: 20
                color: tile.tone
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4
            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                Text {
                    Layout.fillWidth: true
                    text: tile.entry.title
                    color: PosTheme.ink
                    font.pixelSize: 14
                    font.weight: Font.Bold
                    elide: Text.ElideRight
                    horizontalAlignment: Text.AlignLeft
                    textFormat: Text.PlainText
                }
                Text {
                    objectName: tile.objectName + "-value"
                    text: tile.entry.value
                    color: tile.tone
                    font.pixelSize: 14
                    font.weight: Font.Bold
                    textFormat: Text.PlainText
                }
            }
            Text {
                Layout.fillWidth: true
                text: tile.entry.detail
                color: PosKit.secondaryInk
                font.pixelSize: 12
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignLeft
                textFormat: Text.PlainText
            }
        }
    }
}
