import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvale.Pos

// What the line list shows without lines: why, and for a dine-in table the way to the menu and,
// for an empty open session, the way to clear the table. Centred under its icon where the list
// has the room; on a short list (800x600) the icon stands beside a slightly smaller message
// closer to the edges, and where even that does not fit the message goes without the icon, so
// that it reads whole; the list is asked for at least that room (`leastHeight`). What still
// does not fit scrolls within the list, never over the header above it.
Flickable {
    id: empty
    objectName: "ticket-empty-state"

    property var facts: ({})
    // The width to find the least height in (the narrowest the hint is given), so that the
    // room asked for does not follow a scroll bar that the asking makes show.
    property real fitWidth: width

    signal orderTapped()
    signal clearTapped()

    readonly property real margin: 18
    readonly property real tightEdge: 6
    readonly property real iconSize: 42
    readonly property real gap: 10
    readonly property bool buttonsShown: facts.orderShown === true
    readonly property real buttonsHeight: buttonsShown ? gap + buttons.implicitHeight : 0
    // The message as it would wrap under the icon and beside it, to see which arrangement fits.
    readonly property real stackedHeight: iconSize + gap + stackedMessage.implicitHeight
                                          + buttonsHeight
    readonly property real besideHeight: Math.max(iconSize, besideMessage.implicitHeight)
                                         + buttonsHeight
    readonly property bool iconBeside: stackedHeight + 2 * margin > height
    readonly property bool iconShown: !iconBeside || besideHeight + 2 * tightEdge <= height
    // The least height in which the message reads whole: without the icon, closer to the edges.
    readonly property real leastHeight: bareMessage.implicitHeight + buttonsHeight + 2 * tightEdge

    clip: true
    contentWidth: width
    readonly property real edge: iconBeside ? tightEdge : margin
    readonly property real side: iconShown ? margin : tightEdge
    contentHeight: Math.max(height, content.implicitHeight + 2 * edge)
    interactive: contentHeight > height
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar {}

    Text {
        id: stackedMessage
        visible: false
        width: empty.width - 2 * empty.margin
        text: message.text
        font.pixelSize: 14
        font.weight: 800
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
    }
    Text {
        id: besideMessage
        visible: false
        width: empty.width - 2 * empty.margin - empty.iconSize - empty.gap
        text: message.text
        font.pixelSize: 13
        font.weight: 800
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
    }

    Text {
        id: bareMessage
        visible: false
        width: empty.fitWidth - 2 * empty.tightEdge
        text: message.text
        font.pixelSize: 13
        font.weight: 800
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
    }

    ColumnLayout {
        id: content
        x: empty.side
        width: empty.width - 2 * empty.side
        y: Math.max(empty.edge, (empty.height - implicitHeight) / 2)
        spacing: empty.gap

        // Placed by hand rather than by a grid whose column count changes: a grid kept the
        // hidden icon's column after a change of language, and the message took more lines
        // than it needed.
        Item {
            id: arrangement
            readonly property bool beside: empty.iconBeside && empty.iconShown
            readonly property bool mirrored: LayoutMirroring.enabled
            Layout.fillWidth: true
            implicitHeight: beside ? Math.max(empty.iconSize, message.implicitHeight)
                                   : (empty.iconShown ? empty.iconSize + empty.gap : 0)
                                     + message.implicitHeight
            PosIcon {
                id: icon
                objectName: "ticket-empty-icon"
                visible: empty.iconShown
                // At the reading start beside the message, centred above it otherwise.
                x: !arrangement.beside ? (arrangement.width - width) / 2
                   : arrangement.mirrored ? arrangement.width - width : 0
                width: empty.iconSize
                height: empty.iconSize
                name: "receipt_long"
                size: empty.iconSize
                color: PosTheme.primary
            }
            Text {
                id: message
                objectName: "ticket-empty-message"
                anchors.left: parent.left
                anchors.leftMargin: arrangement.beside ? empty.iconSize + empty.gap : 0
                anchors.right: parent.right
                y: arrangement.beside ? Math.max(0, (empty.iconSize - implicitHeight) / 2)
                                      : (empty.iconShown ? empty.iconSize + empty.gap : 0)
                text: empty.facts.message || ""
                color: "#757575"
                font.pixelSize: empty.iconBeside ? 13 : 14
                font.weight: 800
                wrapMode: Text.Wrap
                horizontalAlignment: arrangement.beside ? Text.AlignLeft : Text.AlignHCenter
                textFormat: Text.PlainText
            }
        }
        Flow {
            id: buttons
            Layout.alignment: Qt.AlignHCenter
            spacing: 8
            visible: empty.buttonsShown
            PosDialogButton {
                objectName: "ticket-empty-order"
                implicitWidth: Math.max(128, implicitContentWidth + 32)
                implicitHeight: 40
                iconName: "menu"
                text: empty.facts.orderLabel || ""
                onClicked: empty.orderTapped()
            }
            PosDialogButton {
                objectName: "ticket-empty-clear-table"
                visible: empty.facts.clearShown === true
                implicitWidth: Math.max(112, implicitContentWidth + 32)
                implicitHeight: 40
                variant: "outlined"
                iconName: "cleaning_services"
                text: empty.facts.clearLabel || ""
                enabled: empty.facts.clearEnabled === true
                onClicked: empty.clearTapped()
            }
        }
    }
}
