import QtQuick
import QtQuick.Layouts
import Quorvale.Pos

// A label and its value in the checkout summary, 8 below each row.
Item {
    id: row

    property string label
    property string valueText

    implicitWidth: line.implicitWidth
    implicitHeight: line.implicitHeight + 8

    RowLayout {
        id: line
        anchors { left: parent.left; right: parent.right; top: parent.top }
        spacing: 8
        Text {
            Layout.fillWidth: true
            text: row.label
            color: PosKit.checkoutLabel
            font.pixelSize: 14
            elide: Text.ElideRight
            textFormat: Text.PlainText
        }
        Text {
            text: row.valueText
            color: PosKit.valueInk
            font.pixelSize: 14
            font.weight: 800
            horizontalAlignment: Text.AlignRight
            textFormat: Text.PlainText
        }
    }
}
