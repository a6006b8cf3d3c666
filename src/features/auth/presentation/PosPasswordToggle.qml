import QtQuick
import QtQuick.Controls
import Quorvale.Pos

// The eye button at the end of a password field.
AbstractButton {
    id: toggle

    property bool shown: false
    property string tooltip

    implicitWidth: 40
    implicitHeight: 40
    focusPolicy: Qt.NoFocus
    hoverEnabled: true
    opacity: enabled ? 1 : 0.4
    ToolTip.text: tooltip
    ToolTip.visible: tipWait.shown
    Accessible.name: tooltip

    PosTipDelay {
        id: tipWait
        control: toggle
        wanted: toggle.hovered && toggle.enabled
    }

    background: Rectangle {
        radius: width / 2
        color: toggle.down ? PosTheme.surfaceTint : "transparent"
    }
    contentItem: Item {
        PosIcon {
            anchors.centerIn: parent
            name: toggle.shown ? "visibility_off" : "visibility"
            size: 20
            color: PosAuthStyle.mutedInk
        }
    }
}
