import QtQuick
import QtQuick.Layouts
import Quorvale.Pos

// One result of the terminal health check: icon, label, value and up to three lines of detail;
// green when healthy, orange otherwise.
Rectangle {
    id: tile

    // {icon, label, value, detail, healthy}
    required property var item

    readonly property color tone: item.healthy ? SettingsPalette.good : SettingsPalette.attention

    width: 250
    implicitHeight: column.implicitHeight + 24
    radius: 8
    color: "white"
    border.color: Qt.rgba(tone.r, tone.g, tone.b, 0.35)

    ColumnLayout {
        id: column
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 12 }
        spacing: 4
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            PosIcon {
                name: tile.item.icon
                size: 20
                color: tile.tone
            }
            Text {
                Layout.fillWidth: true
                text: tile.item.label
                color: PosKit.secondaryInk
                font.pixelSize: 12
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignLeft
                textFormat: Text.PlainText
            }
        }
        Text {
            objectName: tile.objectName + "-value"
            Layout.fillWidth: true
            text: tile.item.value
            color: PosTheme.ink
            font.pixelSize: 16
            font.weight: Font.Bold
            elide: Text.ElideRight
            horizontalAlignment: Text.AlignLeft
            textFormat: Text.PlainText
        }
        Text {
            Layout.fillWidth: true
            text: tile.item.detail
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
