import QtQuick
import QtQuick.Layouts
import Quorvale.Pos

// One fact of a side pane: icon, label and a right-aligned value.
RowLayout {
    id: row

    property string icon
    property string label
    property string value
    // Undefined: the dark text colour.
    property var valueColor

    spacing: 10
    Accessible.role: Accessible.StaticText
    Accessible.name: label + ": " + value

    PosAuthIcon {
        Layout.preferredWidth: 20
        Layout.preferredHeight: 20
        name: row.icon
        size: 20
        color: PosTheme.primary
    }
    Text {
        Layout.fillWidth: true
        text: row.label
        color: PosAuthStyle.mutedInk
        font.pixelSize: 14
        elide: Text.ElideRight
        maximumLineCount: 1
        textFormat: Text.PlainText
    }
    Text {
        Layout.maximumWidth: row.width * 0.6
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
