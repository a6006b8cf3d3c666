import QtQuick
import QtQuick.Controls
import Quorvale.Pos

// A choice chip of an option: selected or not, without a check mark; a tap reports itself.
AbstractButton {
    id: chip

    property bool selected: false
    property real fontSize: 13

    implicitWidth: label.implicitWidth + 24
    implicitHeight: 34
    focusPolicy: Qt.NoFocus

    background: Rectangle {
        radius: 8
        color: chip.selected ? Qt.rgba(PosTheme.primary.r, PosTheme.primary.g,
                                       PosTheme.primary.b, 0.12) : "white"
        border.width: chip.selected ? 1.5 : 1
        border.color: chip.selected ? PosTheme.primary : PosTheme.border
    }
    contentItem: Text {
        id: label
        text: chip.text
        textFormat: Text.PlainText
        font.pixelSize: chip.fontSize
        font.bold: chip.selected
        color: chip.selected ? PosTheme.primaryDeep : PosTheme.ink
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
}
