import QtQuick
import QtQuick.Layouts
import Quorvale.Pos

// A label and a value that staff can select and copy; the emphasised value is set larger.
RowLayout {
    id: row

    property string label
    property string value
    property bool emphasised: false

    spacing: 10

    Text {
        Layout.preferredWidth: 122
        Layout.alignment: Qt.AlignTop
        text: row.label
        color: PosKit.secondaryInk
        font.pixelSize: 13
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignLeft
        textFormat: Text.PlainText
    }
    TextEdit {
        Layout.fillWidth: true
        text: row.value
        readOnly: true
        selectByMouse: true
        color: PosKit.valueInk
        font.pixelSize: row.emphasised ? 19 : 14
        font.weight: row.emphasised ? 900 : 700
        wrapMode: TextEdit.Wrap
        horizontalAlignment: TextEdit.AlignLeft
        textFormat: TextEdit.PlainText
    }
}
