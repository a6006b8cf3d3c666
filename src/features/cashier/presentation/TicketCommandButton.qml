import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvale.Pos

// One ticket command: icon with its badge, label; filled or outlined in its tone's colours. A
// disabled command tells why in its tooltip.
AbstractButton {
    id: button

    // {key, label, icon, tone, active, badgeText, shown, enabled, tooltip}
    property var command: ({})

    readonly property var colors: TicketCommandPalette.colors(command.tone || "primary",
        command.active === true, PosTheme.primary, PosTheme.primaryDeep)

    objectName: command.key || ""
    enabled: command.enabled === true
    implicitHeight: 48
    implicitWidth: 80
    focusPolicy: Qt.NoFocus
    hoverEnabled: true
    ToolTip.text: command.tooltip || ""
    ToolTip.visible: hovered && ToolTip.text !== ""
    ToolTip.delay: 400
    Accessible.name: command.label || ""
    // The tooltip of a disabled button shows on hover too.
    HoverHandler { id: hover; enabled: !button.enabled }
    ToolTip {
        visible: hover.hovered && (button.command.tooltip || "") !== ""
        text: button.command.tooltip || ""
        delay: 400
    }

    background: Rectangle {
        radius: 8
        color: button.colors.background
        opacity: button.enabled ? (button.down ? 0.85 : 1) : 0.5
        border.width: button.colors.filled ? 0 : 1
        border.color: button.colors.border
    }
    contentItem: Item {
        RowLayout {
            anchors.centerIn: parent
            width: Math.min(implicitWidth, parent.width - 8)
            spacing: 7
            Item {
                implicitWidth: 17
                implicitHeight: 17
                PosIcon {
                    anchors.centerIn: parent
                    name: button.command.icon || ""
                    size: 17
                    color: button.colors.foreground
                }
                Rectangle {
                    objectName: "ticket-command-badge"
                    visible: (button.command.badgeText || "") !== ""
                    x: parent.LayoutMirroring.enabled ? -width / 2 : parent.width - width / 2
                    y: -8
                    width: Math.max(16, badgeLabel.implicitWidth + 8)
                    height: 16
                    radius: 8
                    color: "#D92D20"
                    border.width: 1
                    border.color: "white"
                    Text {
                        id: badgeLabel
                        anchors.centerIn: parent
                        text: button.command.badgeText || ""
                        color: "white"
                        font.pixelSize: 10
                        font.weight: 900
                        textFormat: Text.PlainText
                    }
                }
            }
            Text {
                Layout.fillWidth: true
                text: button.command.label || ""
                color: button.colors.foreground
                font.pixelSize: 13
                font.weight: 800
                elide: Text.ElideRight
                maximumLineCount: 1
                textFormat: Text.PlainText
            }
        }
    }
}
