pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvale.Pos

// The terminal health check: runs once when created and again on "Recheck"; the previous
// results stay on screen while a run goes.
Rectangle {
    id: card

    readonly property TerminalHealthCheckState check: checkState

    objectName: "terminal-health-card"
    implicitHeight: column.implicitHeight + 28
    radius: 8
    color: "white"
    border.color: PosTheme.border

    TerminalHealthCheckState {
        id: checkState
        langCode: PosI18n.langCode
    }

    ColumnLayout {
        id: column
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 14 }
        spacing: 12

        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            PosIcon {
                name: "health_and_safety"
                size: 24
                color: PosTheme.primary
            }
            Text {
                Layout.fillWidth: true
                text: checkState.title
                color: PosTheme.ink
                font.pixelSize: 16
                font.weight: Font.Bold
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignLeft
                textFormat: Text.PlainText
            }
            PosDialogButton {
                id: recheck
                objectName: "terminal-health-recheck"
                variant: "outlined"
                iconName: checkState.running ? "" : "refresh"
                text: checkState.recheckLabel
                enabled: !checkState.running
                onClicked: checkState.recheck()

                BusyIndicator {
                    anchors.verticalCenter: parent.verticalCenter
                    anchors.left: parent.left
                    anchors.leftMargin: 8
                    width: 18
                    height: 18
                    padding: 0
                    visible: checkState.running
                    running: visible
                }
            }
        }

        ProgressBar {
            objectName: "terminal-health-progress"
            Layout.fillWidth: true
            visible: checkState.running && checkState.items.length === 0
            indeterminate: true
        }

        Flow {
            Layout.fillWidth: true
            visible: checkState.items.length > 0
            spacing: 10

            Repeater {
                model: checkState.items
                TerminalHealthTile {
                    required property var modelData
                    required property int index
                    objectName: "terminal-health-item-" + index
                    item: modelData
                }
            }
        }
    }
}
