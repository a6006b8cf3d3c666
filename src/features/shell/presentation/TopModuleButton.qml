import QtQuick
import QtQuick.Controls
import Quorvale.Pos

// One module tab of the top bar: the module's icon and label, white when it is the shown module,
// with the number of waiting transfers on the review tab.
AbstractButton {
    id: tab

    property int module
    property string label
    property string iconName
    property bool selected: false
    property int count: 0

    implicitHeight: 42
    implicitWidth: row.implicitWidth + 28
    focusPolicy: Qt.NoFocus
    hoverEnabled: true
    Accessible.name: label
    ToolTip.text: label
    ToolTip.visible: tipWait.shown

    PosTipDelay {
        id: tipWait
        control: tab
        wanted: tab.hovered
    }

    background: Rectangle {
        radius: 12
        color: tab.selected ? "white" : Qt.rgba(1, 1, 1, tab.down ? 0.18 : (tab.hovered ? 0.08 : 0))
        Behavior on color { ColorAnimation { duration: 160 } }
    }
    contentItem: Item {
        implicitWidth: row.implicitWidth
        implicitHeight: row.implicitHeight
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 8
            PosIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: tab.iconName
                size: 20
                color: tab.selected ? PosTheme.primary : "white"
                Behavior on color { ColorAnimation { duration: 160 } }
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: tab.label
                color: tab.selected ? PosTheme.ink : "white"
                font.pixelSize: 15
                font.weight: tab.selected ? 900 : 600
                textFormat: Text.PlainText
                Behavior on color { ColorAnimation { duration: 160 } }
            }
            NavigationCountBadge {
                objectName: "pos-shell-tab-count"
                anchors.verticalCenter: parent.verticalCenter
                visible: tab.count > 0
                count: tab.count
            }
        }
    }
}
