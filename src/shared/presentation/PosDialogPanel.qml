import QtQuick
import Quorvale.Pos

// A titled white box inside a dialog; the child takes the height left under the titles.
Rectangle {
    id: panel

    property string title
    property string subtitle
    default property Item child

    readonly property real padding: 14

    implicitWidth: Math.max(titles.implicitWidth, child ? child.implicitWidth : 0) + 2 * padding
    implicitHeight: padding + titles.height + 12 + (child ? child.implicitHeight : 0) + padding
    color: "white"
    border.color: PosKit.outline
    radius: 8

    onChildChanged: {
        if (!child)
            return
        child.parent = holder
        child.anchors.fill = holder
    }

    Column {
        id: titles
        x: panel.padding
        y: panel.padding
        width: panel.width - 2 * panel.padding
        spacing: 2
        Text {
            width: parent.width
            text: panel.title
            color: PosKit.valueInk
            font.pixelSize: 16
            font.weight: 900
            elide: Text.ElideRight
            maximumLineCount: 1
            textFormat: Text.PlainText
        }
        Text {
            width: parent.width
            visible: panel.subtitle !== ""
            text: panel.subtitle
            color: PosKit.secondaryInk
            font.pixelSize: 12
            elide: Text.ElideRight
            maximumLineCount: 1
            textFormat: Text.PlainText
        }
    }

    Item {
        id: holder
        anchors {
            left: parent.left; right: parent.right; top: titles.bottom; bottom: parent.bottom
            leftMargin: panel.padding; rightMargin: panel.padding
            topMargin: 12; bottomMargin: panel.padding
        }
    }
}
