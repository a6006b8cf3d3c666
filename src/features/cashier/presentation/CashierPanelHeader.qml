import QtQuick
import QtQuick.Layouts
import Quorvale.Pos

// The bar on top of a cashier panel: icon, title, and at the end the trailing control when one
// is given, else the subtitle.
Rectangle {
    id: header
    objectName: "cashier-panel-header"

    property string icon
    property string title
    property string subtitle
    property Item trailing: null

    // The skin's primary colour moved 14 % toward white.
    readonly property color fill: Qt.rgba(PosTheme.primary.r + (1 - PosTheme.primary.r) * 0.14,
                                          PosTheme.primary.g + (1 - PosTheme.primary.g) * 0.14,
                                          PosTheme.primary.b + (1 - PosTheme.primary.b) * 0.14, 1)

    implicitHeight: 48
    color: fill

    onTrailingChanged: {
        if (trailing)
            trailing.parent = trailingSlot
    }

    RowLayout {
        anchors { fill: parent; leftMargin: 14; rightMargin: 14 }
        spacing: 0

        PosIcon {
            name: header.icon
            size: 19
            color: "white"
        }
        Text {
            objectName: "cashier-panel-header-title"
            Layout.fillWidth: true
            Layout.leftMargin: 8
            text: header.title
            color: "white"
            font.pixelSize: 16
            font.weight: 800
            maximumLineCount: 1
            elide: Text.ElideRight
            horizontalAlignment: Text.AlignLeft
            textFormat: Text.PlainText
        }
        Item {
            id: trailingSlot
            Layout.leftMargin: 8
            visible: header.trailing !== null
            implicitWidth: header.trailing ? header.trailing.implicitWidth : 0
            implicitHeight: header.trailing ? header.trailing.implicitHeight : 0
        }
        Text {
            objectName: "cashier-panel-header-subtitle"
            Layout.leftMargin: 8
            Layout.maximumWidth: header.width / 2
            visible: header.trailing === null && text !== ""
            text: header.subtitle
            color: "white"
            font.pixelSize: 14
            font.weight: 700
            maximumLineCount: 1
            elide: Text.ElideRight
            textFormat: Text.PlainText
        }
    }
}
