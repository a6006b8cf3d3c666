import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvale.Pos

// One tab of the settings dialog's column: icon and label on one line; the selected tab is a
// white box with a border.
AbstractButton {
    id: tab

    property string iconName
    property string label
    property bool selected: false

    implicitHeight: 44
    focusPolicy: Qt.NoFocus
    Accessible.role: Accessible.PageTab
    Accessible.name: label

    background: Rectangle {
        radius: 8
        color: tab.selected ? "white" : (tab.down ? Qt.rgba(1, 1, 1, 0.5) : "transparent")
        border.width: tab.selected ? 1 : 0
        border.color: PosTheme.border
    }
    contentItem: RowLayout {
        spacing: 10
        PosIcon {
            Layout.leftMargin: 12
            name: tab.iconName
            size: 18
            color: tab.selected ? PosTheme.primary : PosTheme.ink
        }
        Text {
            objectName: tab.objectName + "-label"
            Layout.fillWidth: true
            Layout.rightMargin: 8
            text: tab.label
            color: tab.selected ? PosTheme.ink : PosKit.secondaryInk
            font.pixelSize: 14
            font.weight: tab.selected ? Font.Bold : Font.Normal
            elide: Text.ElideRight
            maximumLineCount: 1
            horizontalAlignment: Text.AlignLeft
            textFormat: Text.PlainText
        }
    }
}
