import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvale.Pos

// Where a takeaway order stands between the kitchen and the guest: green with the pickup
// button once it is ready, orange while the kitchen still works on it.
Rectangle {
    id: card

    // OrdersPageState.pickupCard: stage, title, text, buttonLabel, busy, canConfirm.
    required property var facts

    readonly property bool ready: facts.stage === "ready"
    readonly property color accent: ready ? OrdersPalette.readyAccent : OrdersPalette.waitingAccent

    signal confirm()

    objectName: "orders-pickup-card"
    implicitHeight: content.implicitHeight + 24
    radius: 8
    color: ready ? OrdersPalette.readyFill : OrdersPalette.waitingFill
    border.color: ready ? OrdersPalette.readyBorder : OrdersPalette.waitingBorder

    ColumnLayout {
        id: content
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 12 }
        spacing: 6

        RowLayout {
            Layout.fillWidth: true
            spacing: 8

            PosIcon {
                name: card.ready ? "takeout_dining" : "kitchen"
                size: 22
                color: card.accent
            }
            Text {
                objectName: "orders-pickup-title"
                Layout.fillWidth: true
                text: card.facts.title
                color: card.accent
                font.pixelSize: 15
                font.weight: Font.Bold
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignLeft
                textFormat: Text.PlainText
            }
        }
        Text {
            Layout.fillWidth: true
            text: card.facts.text
            color: PosTheme.ink
            font.pixelSize: 13
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignLeft
            textFormat: Text.PlainText
        }
        PosDialogButton {
            id: confirmButton
            objectName: "orders-pickup-confirm"
            Layout.fillWidth: true
            visible: card.ready
            accent: OrdersPalette.readyAccent
            iconName: card.facts.busy ? "" : "check"
            text: card.facts.buttonLabel
            enabled: card.facts.canConfirm === true
            onClicked: card.confirm()

            BusyIndicator {
                anchors.verticalCenter: parent.verticalCenter
                anchors.left: parent.left
                anchors.leftMargin: 12
                width: 20
                height: 20
                padding: 0
                visible: card.facts.busy === true
                running: visible
            }
        }
    }
}
