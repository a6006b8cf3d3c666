import QtQuick
import QtQuick.Layouts
import Quorvale.Pos

// One fact of an addition under review: an icon and a short text on a pill.
Rectangle {
    id: chip

    property string icon
    property string text

    implicitWidth: Math.min(row.implicitWidth + 20, 280)
    implicitHeight: 28
    radius: height / 2
    color: ShellPalette.chipFill

    RowLayout {
        id: row
        anchors { fill: parent; leftMargin: 10; rightMargin: 10 }
        spacing: 6
        PosIcon {
            name: chip.icon
            size: 16
            color: ShellPalette.chipInk
        }
        Text {
            Layout.fillWidth: true
            text: chip.text
            color: ShellPalette.chipInk
            font.pixelSize: 13
            font.weight: Font.Bold
            maximumLineCount: 1
            elide: Text.ElideRight
            horizontalAlignment: Text.AlignLeft
            textFormat: Text.PlainText
        }
    }
}
