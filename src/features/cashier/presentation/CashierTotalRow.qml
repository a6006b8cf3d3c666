import QtQuick
import QtQuick.Layouts
import Quorvale.Pos

// One line of a total: the label at the start in grey, the value at the end in bold.
Item {
    id: row

    property string label
    property string value

    implicitHeight: line.implicitHeight + 5
    implicitWidth: line.implicitWidth

    RowLayout {
        id: line
        anchors { left: parent.left; right: parent.right; top: parent.top }
        spacing: 8
        Text {
            objectName: "cashier-total-row-label"
            Layout.fillWidth: true
            text: row.label
            color: PosKit.checkoutLabel
            font.pixelSize: 14
            elide: Text.ElideRight
            horizontalAlignment: Text.AlignLeft
            textFormat: Text.PlainText
        }
        Text {
            objectName: "cashier-total-row-value"
            text: row.value
            color: PosTheme.ink
            font.pixelSize: 14
            font.weight: 700
            textFormat: Text.PlainText
        }
    }
}
