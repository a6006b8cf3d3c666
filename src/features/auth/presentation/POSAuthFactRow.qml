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

    // A label or value too long for one line takes a second one rather than being cut: the
    // label is what tells staff what the value means.
    implicitHeight: Math.max(24, labelText.implicitHeight, valueText.implicitHeight)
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
        id: labelText
        objectName: "pos-auth-fact-label"
        anchors.left: glyph.right
        anchors.leftMargin: 10
        anchors.right: valueText.left
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        text: row.label
        color: PosAuthStyle.mutedInk
        font.pixelSize: 14
        horizontalAlignment: Text.AlignLeft
        wrapMode: Text.WordWrap
        maximumLineCount: 2
        elide: Text.ElideRight
        textFormat: Text.PlainText
    }
    // The value on one line, for the width it asks; a wrapping text's own implicit width follows
    // its wrapping.
    Text {
        id: valueOneLine
        visible: false
        text: row.value
        font: valueText.font
        textFormat: Text.PlainText
    }
    // Beside the glyph, shared by the label and the value.
    readonly property real sharedRoom: width - glyph.width - labelText.anchors.leftMargin
                                       - labelText.anchors.rightMargin
    Text {
        id: valueText
        objectName: "pos-auth-fact-value"
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        width: PosAuthStyle.factValueWidth(labelText.font, row.label, font, row.value,
                                           valueOneLine.implicitWidth, row.width, row.sharedRoom)
        text: row.value
        color: row.valueColor === undefined ? PosTheme.ink : row.valueColor
        font.pixelSize: 14
        font.weight: Font.Bold
        horizontalAlignment: Text.AlignRight
        wrapMode: Text.WordWrap
        maximumLineCount: 2
        elide: Text.ElideRight
        textFormat: Text.PlainText
    }
}
