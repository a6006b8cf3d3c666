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
        // As tall as the figure beside it: a script set with a taller line (Arabic) does not
        // make the totals taller than the figures need; its letters fit in that height.
        Item {
            Layout.fillWidth: true
            implicitWidth: caption.implicitWidth
            implicitHeight: figure.implicitHeight
            Text {
                id: caption
                objectName: "cashier-total-row-label"
                anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter }
                text: row.label
                color: PosKit.checkoutLabel
                font.pixelSize: 14
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignLeft
                textFormat: Text.PlainText
            }
        }
        Text {
            id: figure
            objectName: "cashier-total-row-value"
            text: row.value
            color: PosTheme.ink
            font.pixelSize: 14
            font.weight: 700
            textFormat: Text.PlainText
        }
    }
}
