import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvale.Pos

// The amber band over the table board while a table is chosen for a new ticket: the hint, a
// close button that ends the choice and a button that makes the ticket a takeaway instead. From
// 560 wide everything sits in one row; narrower, the takeaway button takes a line of its own.
Rectangle {
    id: banner
    objectName: "order-context-table-banner"

    property string hint
    property string cancelText
    property string takeawayText

    signal cancelRequested()
    signal takeawayRequested()

    readonly property bool wide: width >= 560
    readonly property color ink: "#704B00"

    implicitHeight: layout.implicitHeight + 16
    color: "#FFF7E6"

    GridLayout {
        id: layout
        anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; leftMargin: 12; rightMargin: 8 }
        columns: banner.wide ? 4 : 3
        columnSpacing: 8
        rowSpacing: 2

        PosIcon {
            name: "table_restaurant"
            size: 22
            color: "#9A6700"
        }
        Text {
            Layout.fillWidth: true
            text: banner.hint
            color: banner.ink
            font.pixelSize: 12
            font.weight: 800
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            horizontalAlignment: Text.AlignLeft
            textFormat: Text.PlainText
        }
        PosIconButton {
            objectName: "table-selection-cancel"
            iconName: "close"
            iconColor: banner.ink
            tooltip: banner.cancelText
            enabled: banner.enabled
            onClicked: banner.cancelRequested()
        }
        PosDialogButton {
            objectName: "table-selection-use-takeaway"
            Layout.columnSpan: banner.wide ? 1 : 3
            Layout.alignment: Qt.AlignRight | Qt.AlignVCenter
            variant: "text"
            accent: banner.ink
            iconName: "takeout_dining"
            text: banner.takeawayText
            enabled: banner.enabled
            onClicked: banner.takeawayRequested()
        }
    }
}
