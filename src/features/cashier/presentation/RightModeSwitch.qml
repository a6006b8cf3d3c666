import QtQuick
import QtQuick.Layouts
import Quorvale.Pos

// The two segments that switch the right panel between the menu and the tables; exactly one is
// selected.
Row {
    id: modeSwitch

    property bool tablesShown: false
    property string menuLabel
    property string tableLabel

    signal chosen(bool tables)

    width: 214
    height: 38
    spacing: 2

    Repeater {
        model: [
            { key: "menu", icon: "grid_view", tables: false },
            { key: "tables", icon: "table_restaurant", tables: true }
        ]
        delegate: Rectangle {
            id: segment
            required property var modelData
            readonly property bool selected: modelData.tables === modeSwitch.tablesShown
            objectName: "right-mode-" + modelData.key
            width: (modeSwitch.width - modeSwitch.spacing) / 2
            height: modeSwitch.height
            radius: 8
            color: selected ? "white" : Qt.rgba(1, 1, 1, 0.1)
            border.width: 1
            border.color: "white"
            Accessible.role: Accessible.RadioButton
            Accessible.checked: selected
            Accessible.name: label.text

            Row {
                id: content
                anchors.centerIn: parent
                spacing: 7
                scale: Math.min(1, (segment.width - 12) / Math.max(1, implicitWidth))
                PosIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: segment.modelData.icon
                    size: 17
                    color: segment.selected ? PosTheme.primaryDeep : "white"
                }
                Text {
                    id: label
                    anchors.verticalCenter: parent.verticalCenter
                    text: segment.modelData.tables ? modeSwitch.tableLabel : modeSwitch.menuLabel
                    color: segment.selected ? PosTheme.primaryDeep : "white"
                    font.pixelSize: 14
                    font.weight: 900
                    wrapMode: Text.NoWrap
                    textFormat: Text.PlainText
                    // Shrunk with its row when the segment is narrow: outlines scale cleanly.
                    renderType: Text.QtRendering
                }
            }
            MouseArea {
                anchors.fill: parent
                onClicked: modeSwitch.chosen(segment.modelData.tables)
            }
        }
    }
}
