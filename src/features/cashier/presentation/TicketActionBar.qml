pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvale.Pos

// The ticket's commands under the totals: a hint, the grid of member, benefits, split and
// settle, then the print command of a loaded order and complete-and-clear of a paid one.
Rectangle {
    id: bar
    objectName: "ticket-action-bar"
    // Messages at the foot of the window stand beside the commands, never over them.
    PosKeepClear.enabled: true

    property alias cashier: view.cashier
    property alias compact: view.compact

    implicitHeight: column.implicitHeight + 16
    color: PosTheme.surfaceTint

    TicketActionBarState {
        id: view
    }

    Rectangle {
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: 1
        color: PosTheme.border
    }

    ColumnLayout {
        id: column
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 8 }
        spacing: 8

        Text {
            objectName: "ticket-action-hint"
            Layout.fillWidth: true
            visible: text !== ""
            text: view.hint
            color: view.hintAccent ? PosTheme.primaryDeep : "#757575"
            font.pixelSize: 12
            font.weight: 800
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignLeft
            textFormat: Text.PlainText
        }

        GridLayout {
            Layout.fillWidth: true
            columns: view.twoRows(view.compact, bar.width) ? 2 : 4
            rowSpacing: 8
            columnSpacing: 8
            Repeater {
                model: view.grid
                delegate: TicketCommandButton {
                    required property var modelData
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    command: modelData
                    onPressed: view.run(bar, modelData.key)
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            visible: view.confirmation.shown === true
            spacing: 6
            Rectangle {
                objectName: "ticket-confirmation-status"
                implicitWidth: statusText.implicitWidth + 16
                implicitHeight: 28
                radius: 14
                color: "white"
                border.width: 1
                border.color: PosTheme.border
                Text {
                    id: statusText
                    anchors.centerIn: parent
                    text: view.confirmationStatus
                    color: PosTheme.ink
                    font.pixelSize: 12
                    font.weight: 800
                    textFormat: Text.PlainText
                }
            }
            TicketCommandButton {
                Layout.fillWidth: true
                command: view.confirmation
                onPressed: view.run(bar, view.confirmation.key)
            }
        }
        TicketCommandButton {
            Layout.fillWidth: true
            visible: view.guestCheck.shown === true
            command: view.guestCheck
            onPressed: view.run(bar, view.guestCheck.key)
        }
        TicketCommandButton {
            Layout.fillWidth: true
            visible: view.complete.shown === true
            command: view.complete
            onPressed: view.run(bar, view.complete.key)
        }
    }
}
