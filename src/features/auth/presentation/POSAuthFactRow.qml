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
    FontMetrics {
        id: labelMetrics
        font: labelText.font
    }
    FontMetrics {
        id: valueMetrics
        font: valueText.font
    }
    // The widest word of a text: what it needs to break between words only.
    function widestWord(metrics, text) {
        let widest = 0
        for (const word of text.split(/\s+/))
            widest = Math.max(widest, Math.ceil(metrics.advanceWidth(word)))
        return widest
    }
    // The label keeps room for its widest word, so that it breaks between words and is never
    // cut inside one; the value takes the rest, up to its one-line width and half the row, and
    // breaks into a second line itself.
    readonly property real labelRoom: width - glyph.width - labelText.anchors.leftMargin
                                      - labelText.anchors.rightMargin
    readonly property real valueWidth: Math.max(
        widestWord(valueMetrics, value),
        Math.min(Math.ceil(valueOneLine.implicitWidth), width * 0.5,
                 labelRoom - widestWord(labelMetrics, label)))
    Text {
        id: valueText
        objectName: "pos-auth-fact-value"
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        width: Math.max(0, Math.min(row.valueWidth, row.labelRoom))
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
