import QtQuick
import QtQuick.Layouts
import Quorvale.Pos

// A grey label in a column of its own, then the value in bold.
RowLayout {
    id: row

    property string label
    property string value

    spacing: 10

    Text {
        Layout.preferredWidth: 104
        Layout.alignment: Qt.AlignTop
        text: row.label
        color: PosKit.secondaryInk
        font.pixelSize: 13
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignLeft
        textFormat: Text.PlainText
    }
    Text {
        Layout.fillWidth: true
        text: row.value
        color: PosKit.valueInk
        font.pixelSize: 14
        font.weight: 700
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignLeft
        textFormat: Text.PlainText
    }
}
