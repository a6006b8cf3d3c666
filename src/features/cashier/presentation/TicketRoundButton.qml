import QtQuick
import QtQuick.Controls
import Quorvale.Pos

// A round step button of the ticket: tinted with the skin when enabled, light grey when not.
AbstractButton {
    id: button

    property string iconName
    property real diameter: 30
    property string tooltip
    // The guest buttons are white with a grey ring; the quantity steppers are tinted.
    property bool tinted: false

    implicitWidth: diameter
    implicitHeight: diameter
    focusPolicy: Qt.NoFocus
    hoverEnabled: true
    ToolTip.text: tooltip
    ToolTip.visible: hovered && tooltip !== ""
    ToolTip.delay: 500
    Accessible.name: tooltip

    background: Rectangle {
        radius: width / 2
        color: !button.enabled ? "#F5F5F5"
               : button.tinted ? Qt.rgba(PosTheme.primary.r, PosTheme.primary.g, PosTheme.primary.b, 0.14)
                               : "white"
        border.width: 1
        border.color: button.tinted ? Qt.rgba(PosTheme.primary.r, PosTheme.primary.g, PosTheme.primary.b, 0.28)
                                    : "#BDBDBD"
    }
    contentItem: Item {
        PosIcon {
            anchors.centerIn: parent
            name: button.iconName
            size: button.diameter * 0.6
            color: !button.enabled ? "#BDBDBD" : (button.tinted ? PosTheme.primaryDeep : PosTheme.ink)
        }
    }
}
