import QtQuick
import Quorvale.Pos

// A small fact on a cashier panel: an icon and a label in a white chip. Without `wrap` the chip
// is exactly 24 high and the label one line cut with an ellipsis; with it the label shows whole
// on as many lines as it needs.
Rectangle {
    id: chip
    objectName: "cashier-info-chip"

    property string label
    property string icon
    property bool wrap: false

    readonly property real horizontalPadding: 8
    readonly property real iconSize: 14
    readonly property real iconGap: 4
    readonly property real labelRoom: width - 2 * horizontalPadding - iconSize - iconGap

    implicitWidth: 2 * horizontalPadding + iconSize + iconGap + caption.implicitWidth
    implicitHeight: wrap ? Math.max(24, caption.implicitHeight + 8) : 24
    color: "white"
    border.width: 1
    border.color: PosTheme.border
    radius: 5

    PosIcon {
        id: glyph
        x: chip.LayoutMirroring.enabled ? chip.width - chip.horizontalPadding - width
                                        : chip.horizontalPadding
        anchors.verticalCenter: parent.verticalCenter
        width: chip.iconSize
        height: chip.iconSize
        name: chip.icon
        size: chip.iconSize
        color: PosTheme.primary
    }
    Text {
        id: caption
        objectName: "cashier-info-chip-label"
        x: chip.LayoutMirroring.enabled ? chip.horizontalPadding
                                        : chip.horizontalPadding + chip.iconSize + chip.iconGap
        anchors.verticalCenter: parent.verticalCenter
        width: Math.max(0, chip.labelRoom)
        text: chip.label
        color: PosTheme.ink
        font.pixelSize: 12
        font.weight: 800
        maximumLineCount: chip.wrap ? Number.MAX_SAFE_INTEGER : 1
        wrapMode: chip.wrap ? Text.Wrap : Text.NoWrap
        elide: chip.wrap ? Text.ElideNone : Text.ElideRight
        horizontalAlignment: Text.AlignLeft
        textFormat: Text.PlainText
    }
}
