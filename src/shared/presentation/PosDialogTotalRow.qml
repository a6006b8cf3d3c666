import QtQuick
import QtQuick.Layouts
import Quorvale.Pos

// A label and its value on one line; the emphasized value is larger and red.
Item {
    id: row

    property string label
    property string valueText
    property bool emphasized: false

    implicitWidth: line.implicitWidth
    implicitHeight: line.implicitHeight + 8

    RowLayout {
        id: line
        anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter }
        spacing: 8
        Text {
            Layout.fillWidth: true
            text: row.label
            color: PosKit.secondaryInk
            font.pixelSize: 14
            elide: Text.ElideRight
            maximumLineCount: 1
            textFormat: Text.PlainText
        }
        Text {
            text: row.valueText
            color: row.emphasized ? PosKit.danger : PosKit.valueInk
            font.pixelSize: row.emphasized ? 17 : 14
            font.weight: row.emphasized ? 900 : 800
            horizontalAlignment: Text.AlignRight
            maximumLineCount: 1
            textFormat: Text.PlainText
        }
    }
}
