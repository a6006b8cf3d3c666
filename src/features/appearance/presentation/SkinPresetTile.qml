import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvale.Pos

// One skin preset in its own colours: three colour dots, its name and key; the previewed one is
// outlined in its primary colour with a check.
AbstractButton {
    id: tile

    // {key, name, primary, button, tint, softBackground, border, text, shadow}
    property var preset: ({})
    property bool selected: false

    focusPolicy: Qt.NoFocus
    Accessible.name: preset.name ?? ""

    background: Rectangle {
        radius: 8
        color: tile.preset.softBackground ?? "white"
        border.width: tile.selected ? 2 : 1
        border.color: tile.selected ? tile.preset.primary : tile.preset.border
    }
    contentItem: ColumnLayout {
        spacing: 4
        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 10
            spacing: 6
            ColorDot { color: tile.preset.primary ?? "black" }
            ColorDot { color: tile.preset.button ?? "black" }
            ColorDot { color: tile.preset.tint ?? "black" }
            Item { Layout.fillWidth: true }
            PosIcon {
                objectName: tile.objectName + "-check"
                visible: tile.selected
                name: "check_circle"
                size: 20
                color: tile.preset.primary ?? "black"
            }
        }
        Item { Layout.fillHeight: true }
        Text {
            Layout.fillWidth: true
            Layout.leftMargin: 10
            Layout.rightMargin: 10
            text: tile.preset.name ?? ""
            color: tile.preset.text ?? "black"
            font.pixelSize: 15
            font.weight: Font.Bold
            elide: Text.ElideRight
            horizontalAlignment: Text.AlignLeft
            textFormat: Text.PlainText
        }
        Text {
            Layout.fillWidth: true
            Layout.leftMargin: 10
            Layout.rightMargin: 10
            Layout.bottomMargin: 10
            text: tile.preset.key ?? ""
            color: PosKit.secondaryInk
            font.pixelSize: 11
            elide: Text.ElideRight
            horizontalAlignment: Text.AlignLeft
            textFormat: Text.PlainText
        }
    }
}
