import QtQuick
import QtQuick.Controls
import Quorvale.Pos

// A round icon button with a tooltip (close, paste).
AbstractButton {
    id: button

    property string iconName
    property color iconColor: PosTheme.ink
    property string tooltip

    implicitWidth: PosKit.iconButtonSize
    implicitHeight: PosKit.iconButtonSize
    focusPolicy: Qt.NoFocus
    hoverEnabled: true
    ToolTip.text: tooltip
    ToolTip.visible: tipWait.shown
    Accessible.name: tooltip

    PosTipDelay {
        id: tipWait
        control: button
        wanted: button.hovered && button.tooltip !== ""
    }

    background: Rectangle {
        radius: width / 2
        color: Qt.rgba(button.iconColor.r, button.iconColor.g, button.iconColor.b,
                       button.down ? 0.18 : (button.hovered ? 0.1 : 0))
    }
    contentItem: Item {
        PosIcon {
            anchors.centerIn: parent
            name: button.iconName
            size: 22
            color: button.iconColor
        }
    }
}
