import QtQuick
import QtQuick.Layouts
import Quorvale.Pos

// One line of a shift report: the label in grey at the start, the value bold at the end.
RowLayout {
    id: row

    property string label
    property string value
    property bool heavy: false

    spacing: 12

    Text {
        objectName: "shift-report-row-label"
        Layout.fillWidth: true
        Layout.preferredWidth: 1
        text: row.label
        color: PosKit.secondaryInk
        font.pixelSize: 14
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignLeft
        textFormat: Text.PlainText
    }
    Text {
        objectName: "shift-report-row-value"
        Layout.fillWidth: true
        Layout.preferredWidth: 1.4
        text: row.value
        color: PosKit.valueInk
        font.pixelSize: 14
        font.weight: row.heavy ? 900 : 700
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignRight
        textFormat: Text.PlainText
    }
}
