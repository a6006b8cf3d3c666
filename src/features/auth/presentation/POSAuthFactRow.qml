import QtQuick
import Quorvale.Pos

// One fact of a side pane: icon, label and a right-aligned value.
Item {
    id: row

    property string icon
    property string label
    property string value
    // Undefined: the dark text colour.
    property var valueColor

    implicitHeight: 24
    implicitWidth: 240
    Accessible.role: Accessible.StaticText
    Accessible.name: label + ": " + value

    PosIcon {
        id: glyph
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        width: 20
        height: 20
        name: row.icon
        size: 20
        color: PosTheme.primary
    }
    Text {
        anchors.left: glyph.right
        anchors.leftMargin: 10
        anchors.right: valueText.left
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        text: row.label
        color: PosAuthStyle.mutedInk
        font.pixelSize: 14
        horizontalAlignment: Text.AlignLeft
        elide: Text.ElideRight
        maximumLineCount: 1
        textFormat: Text.PlainText
    }
    Text {
        id: valueText
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        width: Math.min(implicitWidth, row.width * 0.6)
        text: row.value
        color: row.valueColor === undefined ? PosTheme.ink : row.valueColor
        font.pixelSize: 14
        font.weight: Font.Bold
        horizontalAlignment: Text.AlignRight
        elide: Text.ElideRight
        maximumLineCount: 1
        textFormat: Text.PlainText
    }
}
