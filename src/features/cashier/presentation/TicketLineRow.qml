pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvale.Pos

// One row of the line list: a section header (submitted items, items to add) or a line with its
// tags, unit price, specs, quantity stepper and amount.
Item {
    id: row

    required property string rowKey
    required property bool section
    required property string title
    required property int count
    required property string hint
    required property string lineId
    required property string name
    required property string giftTag
    required property string submittedTag
    required property string unitText
    required property string specText
    required property int quantity
    required property string amountText
    required property string discountText
    required property bool selected
    required property bool canIncrement
    required property bool canDecrement
    required property string incrementTooltip
    required property string decrementTooltip

    property real amountWidth: 84

    signal tapped(string lineId)
    signal incremented(string lineId)
    signal decremented(string lineId)

    objectName: section ? "ticket-" + rowKey : "ticket-line-" + lineId
    implicitHeight: section ? 30 : Math.max(78, lineColumn.implicitHeight + 16)

    Rectangle {
        anchors.fill: parent
        visible: row.section
        color: "#F8FAFC"
        RowLayout {
            anchors { fill: parent; leftMargin: 12; rightMargin: 12 }
            spacing: 6
            Text {
                text: row.title
                color: PosTheme.ink
                font.pixelSize: 12
                font.weight: 900
                textFormat: Text.PlainText
            }
            Rectangle {
                implicitWidth: countText.implicitWidth + 12
                implicitHeight: 18
                radius: 9
                color: Qt.rgba(PosTheme.primary.r, PosTheme.primary.g, PosTheme.primary.b, 0.1)
                Text {
                    id: countText
                    objectName: "ticket-section-count"
                    anchors.centerIn: parent
                    text: row.count
                    color: PosTheme.primaryDeep
                    font.pixelSize: 11
                    font.weight: 900
                    textFormat: Text.PlainText
                }
            }
            Text {
                objectName: "ticket-section-hint"
                Layout.fillWidth: true
                visible: text !== ""
                text: row.hint
                color: "#757575"
                font.pixelSize: 12
                elide: Text.ElideRight
                maximumLineCount: 1
                horizontalAlignment: Text.AlignLeft
                textFormat: Text.PlainText
            }
            Item { Layout.fillWidth: row.hint === "" }
        }
    }

    Rectangle {
        anchors.fill: parent
        visible: !row.section
        color: row.selected ? PosTheme.shadow : "white"

        MouseArea {
            anchors.fill: parent
            onClicked: row.tapped(row.lineId)
        }

        RowLayout {
            anchors { fill: parent; leftMargin: 12; rightMargin: 12 }
            spacing: 0
            ColumnLayout {
                id: lineColumn
                Layout.fillWidth: true
                spacing: 3
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 5
                    // Its width in whole pixels: the layout rounds a width down, and a fraction
                    // short of the text's own width cuts the name though the row has room.
                    Text {
                        objectName: "ticket-line-name"
                        Layout.fillWidth: true
                        Layout.preferredWidth: Math.ceil(implicitWidth)
                        Layout.maximumWidth: Math.ceil(implicitWidth)
                        text: row.name
                        color: PosTheme.ink
                        font.pixelSize: 14
                        font.weight: 800
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        horizontalAlignment: Text.AlignLeft
                        textFormat: Text.PlainText
                    }
                    TicketLineTag { visible: row.giftTag !== ""; label: row.giftTag; danger: true }
                    TicketLineTag { visible: row.submittedTag !== ""; label: row.submittedTag }
                    Item { Layout.fillWidth: true }
                }
                // The texts under the name give way to the quantity and amount columns: they
                // shrink and elide, so that a long set never pushes the amount off the panel.
                Text {
                    Layout.fillWidth: true
                    Layout.preferredWidth: Math.ceil(implicitWidth)
                    Layout.maximumWidth: Math.ceil(implicitWidth)
                    text: row.unitText
                    color: "#757575"
                    font.pixelSize: 12
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    horizontalAlignment: Text.AlignLeft
                    textFormat: Text.PlainText
                }
                // Options that do not fit beside the quantity take a second line rather than
                // being cut; only a longer list than two lines hold ends short.
                Rectangle {
                    visible: row.specText !== ""
                    Layout.fillWidth: true
                    Layout.maximumWidth: Math.min(260, specLabel.implicitWidth + 12)
                    implicitHeight: specLabel.implicitHeight + 4
                    radius: 4
                    color: "#FFF7D6"
                    border.width: 1
                    border.color: "#F4C430"
                    Text {
                        id: specLabel
                        anchors { fill: parent; leftMargin: 6; rightMargin: 6 }
                        text: row.specText
                        color: "#9A6A00"
                        font.pixelSize: 12
                        font.weight: 800
                        wrapMode: Text.Wrap
                        elide: Text.ElideRight
                        maximumLineCount: 2
                        verticalAlignment: Text.AlignVCenter
                        horizontalAlignment: Text.AlignLeft
                        textFormat: Text.PlainText
                    }
                }
            }
            Item {
                Layout.preferredWidth: 104
                Layout.minimumWidth: 104
                implicitHeight: 30
                Row {
                    anchors.centerIn: parent
                    spacing: 7
                    TicketRoundButton {
                        objectName: "ticket-line-minus-" + row.lineId
                        tinted: true
                        iconName: "remove"
                        tooltip: row.decrementTooltip
                        enabled: row.canDecrement
                        onClicked: row.decremented(row.lineId)
                    }
                    Text {
                        width: 22
                        anchors.verticalCenter: parent.verticalCenter
                        text: row.quantity
                        color: PosTheme.ink
                        font.pixelSize: 17
                        font.weight: 900
                        horizontalAlignment: Text.AlignHCenter
                        textFormat: Text.PlainText
                    }
                    TicketRoundButton {
                        objectName: "ticket-line-plus-" + row.lineId
                        tinted: true
                        iconName: "add"
                        tooltip: row.incrementTooltip
                        enabled: row.canIncrement
                        onClicked: row.incremented(row.lineId)
                    }
                }
            }
            ColumnLayout {
                Layout.preferredWidth: row.amountWidth
                Layout.minimumWidth: row.amountWidth
                Layout.maximumWidth: row.amountWidth
                spacing: 5
                Text {
                    objectName: "ticket-line-amount-" + row.lineId
                    Layout.fillWidth: true
                    text: row.amountText
                    color: PosTheme.ink
                    font.weight: 800
                    elide: Text.ElideRight
                    horizontalAlignment: Text.AlignRight
                    textFormat: Text.PlainText
                }
                Text {
                    Layout.fillWidth: true
                    visible: row.discountText !== ""
                    text: row.discountText
                    color: "#D32F2F"
                    font.pixelSize: 12
                    font.weight: 900
                    elide: Text.ElideRight
                    horizontalAlignment: Text.AlignRight
                    textFormat: Text.PlainText
                }
            }
        }
        Rectangle {
            anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
            height: 1
            color: PosTheme.border
        }
    }
}
