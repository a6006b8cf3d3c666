import QtQuick
import QtQuick.Controls
import Quorvale.Pos

// One tag or allergen chip of a dish: the emoji in front of the label, in the colours its chip
// description gives (buildMenuTagChip, buildMenuAllergenChip); a tooltip when it has one.
Rectangle {
    id: chip

    // {emoji, label, labelColor, fill, outline, boldLabel, tooltip}
    required property var look

    implicitWidth: row.implicitWidth + 16
    implicitHeight: 26
    radius: 13
    color: look.fill
    border.width: 1
    border.color: look.outline

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 4

        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: chip.look.emoji
            textFormat: Text.PlainText
            font.pixelSize: 13
            // Named first: the symbol fonts also hold many of these code points, in black and
            // white, and would win the fallback.
            font.family: "Noto Color Emoji"
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: chip.look.label
            textFormat: Text.PlainText
            font.pixelSize: 12
            font.bold: chip.look.boldLabel
            color: chip.look.labelColor
        }
    }

    HoverHandler {
        id: hover
    }
    ToolTip.visible: hover.hovered && chip.look.tooltip !== ""
    ToolTip.text: chip.look.tooltip
    ToolTip.delay: 300
}
