import QtQuick
import QtQuick.Controls
import Quorvale.Pos

// A plain icon button of the top bar: a white icon in 40 by 40 with a tooltip.
AbstractButton {
    id: button

    property string iconName
    property string tooltip
    property bool highlighted: false

    implicitWidth: 40
    implicitHeight: 40
    focusPolicy: Qt.NoFocus
    hoverEnabled: true
    Accessible.name: tooltip
    ToolTip.text: tooltip
    ToolTip.visible: hovered && tooltip !== ""
    ToolTip.delay: 300

    background: Rectangle {
        radius: 10
        color: Qt.rgba(1, 1, 1, button.down ? 0.24 : (button.highlighted ? 0.2
                                                      : (button.hovered ? 0.1 : 0)))
    }
    contentItem: Item {
        PosIcon {
            anchors.centerIn: parent
            name: button.iconName
            size: 22
            color: "white"
        }
    }
}
