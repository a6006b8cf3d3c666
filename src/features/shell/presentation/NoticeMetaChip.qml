import QtQuick
import Quorvale.Pos

// One fact of a notice card on a small pill; urgent facts are red.
Rectangle {
    id: chip

    property string text
    property bool urgent: false

    implicitWidth: Math.min(label.implicitWidth + 16, 240)
    implicitHeight: 24
    radius: height / 2
    color: urgent ? ShellPalette.urgentChipFill : ShellPalette.chipFill
    border.width: urgent ? 1 : 0
    border.color: ShellPalette.urgentChipRim

    Text {
        id: label
        anchors { fill: parent; leftMargin: 8; rightMargin: 8 }
        verticalAlignment: Text.AlignVCenter
        text: chip.text
        color: chip.urgent ? ShellPalette.urgentChipInk : ShellPalette.chipInk
        font.pixelSize: 12
        font.weight: Font.Bold
        maximumLineCount: 1
        elide: Text.ElideRight
        textFormat: Text.PlainText
    }
}
