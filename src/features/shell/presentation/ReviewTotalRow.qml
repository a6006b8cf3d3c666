import QtQuick
import QtQuick.Layouts
import Quorvale.Pos

// A total of the addition review: its label and amount; the emphasised one larger and bolder.
RowLayout {
    id: row

    property string label
    property string amount
    property bool emphasised: false

    spacing: 12

    Text {
        Layout.fillWidth: true
        text: row.label
        color: row.emphasised ? PosKit.valueInk : PosKit.secondaryInk
        font.pixelSize: row.emphasised ? 16 : 14
        font.weight: row.emphasised ? 800 : 600
        elide: Text.ElideRight
        maximumLineCount: 1
        horizontalAlignment: Text.AlignLeft
        textFormat: Text.PlainText
    }
    Text {
        text: row.amount
        color: PosKit.valueInk
        font.pixelSize: row.emphasised ? 20 : 15
        font.weight: row.emphasised ? 900 : 700
        textFormat: Text.PlainText
    }
}
